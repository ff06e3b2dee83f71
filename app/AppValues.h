#pragma once
#include <cstdint>
#include <string>

// Values of the desktop program shared by its window's commands. All are used on the
// window's thread only: the worker gets its own copies through monthread::Setup.

// Destination folder of the running or last capture, as typed (not trimmed).
extern std::string g_szCaptureDir;

// Animation of the main window: 4 idle; 3 at a capture's start, then 2 and 3 in turn.
extern int g_nAnimState;

// Trigger of a delayed capture, fields 6 to 8 of "_param.txt".
// Day 0 is every day, 1 Sunday ... 7 Saturday.
extern int g_nTrigDay;
extern int g_nTrigHour;
extern int g_nTrigMinute;

// The limits handed to every capture start, as "Delayed capture" last read them
// (0 until then). The worker's own reading of "_param.txt" replaces them.
extern int64_t g_lMaxFileSize;
extern int g_nMaxLevels;
extern int g_nMaxFiles;
extern int g_nMaxMinutes;
extern int g_nCollectEmail;

// The open project: its file name as chosen (site.www) and full path; empty when none.
extern std::string g_szProjectName;
extern std::string g_szProjectPath;
