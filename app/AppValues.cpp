/*
 * Defines the shared window values: the animation starts idle (4), and every other value starts
 * empty or zero.
 */
#include "AppValues.h"

std::string g_szAppDir;
int g_bModified = 0;
std::string g_szCaptureDir;
int g_nAnimState = 4;
int g_nTrigDay = 0;
int g_nTrigHour = 0;
int g_nTrigMinute = 0;
CCaptureLimits g_captureLimits;
std::string g_szProjectName;
std::string g_szProjectPath;
