/*
 * Defines the two shared globals declared in AppFolder.h; both start empty.
 */
#include "AppFolder.h"

std::string g_szAppDir;
std::string g_strProgramList;
