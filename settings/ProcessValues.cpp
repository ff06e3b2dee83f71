#include "ProcessValues.h"

std::string g_szAppDir;
std::string g_strProgramList;
int g_bModified = 0;
