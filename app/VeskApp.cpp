#include "VeskApp.h"

#include <cstdlib>
#include <filesystem>

#include "ProcessValues.h"
#include "VeskDlg.h"

bool CVeskApp::InitInstance()
{
    std::error_code ec;
    g_szAppDir = std::filesystem::current_path(ec).string();
    {
        CVeskDlg dlg;
        dlg.exec();
        if (dlg.WorkerRunning()) {
            // The worker writes each file whole or not at all: ending the process here
            // loses nothing already captured, and waiting could outlast the window
            // (Enter leaves the capture running).
            dlg.ReleaseWorker();
            std::_Exit(EXIT_SUCCESS);
        }
    }
    return false;
}
