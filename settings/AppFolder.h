#pragma once
#include <string>

// The application folder: the current directory when the program started (not the
// folder of the program file). Every settings file, the marker and the shipped pages
// are looked for there.
extern std::string g_szAppDir;

// The programmed-forms list as the options dialog last read or saved it. A capture
// takes its own copy from "Program.txt" when it starts.
extern std::string g_strProgramList;
