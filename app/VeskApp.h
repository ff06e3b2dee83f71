#pragma once

// The program's start: the application folder is the current directory, and the main
// window, run modally, is the program's whole life.
class CVeskApp {
public:
    // Runs the main window; false once it has closed, so the program ends. The window
    // closes only once a capture it ran has stopped and completed its report pages.
    bool InitInstance();
};
