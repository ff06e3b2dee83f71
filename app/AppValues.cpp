#include "AppValues.h"

std::string g_szCaptureDir;
int g_nAnimState = 4;
int g_nTrigDay = 0;
int g_nTrigHour = 0;
int g_nTrigMinute = 0;
int64_t g_lMaxFileSize = 0;
int g_nMaxLevels = 0;
int g_nMaxFiles = 0;
int g_nMaxMinutes = 0;
int g_nCollectEmail = 0;
std::string g_szProjectName;
std::string g_szProjectPath;
