/*
 * Builds the Qt application, runs CVeskApp::InitInstance, and returns 0 once it comes back.
 */
#include <QApplication>

#include "MemoryReuse.h"
#include "VeskApp.h"

int main(int argc, char* argv[])
{
    KeepFreedMemoryForReuse();
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName("Trawlex");
    QApplication::setDesktopFileName("trawlex");
    CVeskApp app;
    app.InitInstance();
    return 0;
}
