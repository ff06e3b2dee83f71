#pragma once
#include <string>

#include "CaptureLimits.h"

// Values of the desktop program shared by its window's commands. All are used on the
// window's thread only: the worker gets its own copies through monthread::Setup.

// The application folder: the current directory when the program started (not the
// folder of the program file). Every settings file, the marker and the shipped pages
// are looked for there.
extern std::string g_szAppDir;

// The working files changed since the open project was last saved or opened. Set by
// typing in the main window, by a capture start and by the options dialog's Save.
extern int g_bModified;

// Destination folder of the running or last capture, as typed (not trimmed).
extern std::string g_szCaptureDir;

// Animation of the main window: 4 idle; 3 at a capture's start, then 2 and 3 in turn.
extern int g_nAnimState;

// Trigger of a delayed capture, fields 6 to 8 of "_param.txt".
// Day 0 is every day, 1 Sunday ... 7 Saturday.
extern int g_nTrigDay;
extern int g_nTrigHour;
extern int g_nTrigMinute;

// The limits of the next capture start, read from "_param.txt" when it is asked for.
extern CCaptureLimits g_captureLimits;

// The open project: its file name as chosen (site.www) and full path; empty when none.
extern std::string g_szProjectName;
extern std::string g_szProjectPath;
