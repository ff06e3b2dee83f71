/*
 * Defines the application folder and the modified flag, which starts at 0.
 */
#include "ProcessValues.h"

std::string g_szAppDir;
int g_bModified = 0;
