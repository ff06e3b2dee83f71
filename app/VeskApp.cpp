/*
 * Records the current directory as the application folder, then runs the main window modally.
 */
#include "VeskApp.h"

#include <filesystem>

#include "AppValues.h"
#include "VeskDlg.h"

bool CVeskApp::InitInstance()
{
    std::error_code ec;
    g_szAppDir = std::filesystem::current_path(ec).string();
    CVeskDlg dlg;
    dlg.exec();
    return false;
}
