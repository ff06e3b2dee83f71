#pragma once
#include <string>

// The application folder: the current directory when the program started (not the
// folder of the program file). Every settings file, the marker and the shipped pages
// are looked for there.
extern std::string g_szAppDir;

// The working files changed since the open project was last saved or opened. Set by
// typing in the main window, by a capture start and by the options dialog's Save.
// Used on the window's thread only.
extern int g_bModified;
