/*
 * Lists the processes of one process group that still run by scanning /proc, so tests can check
 * that a killed browser left nothing behind.
 */
#include "ProcessGroup.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

std::vector<pid_t> LiveInGroup(pid_t group)
{
    std::vector<pid_t> live;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        // Only numeric entries of /proc are processes; names such as "self" fail to parse and are
        // skipped.
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc())
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process that ended between listing and reading gives no line and is skipped.
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold anything but the last ')'.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        char state = 0;
        pid_t parent = 0, pgrp = 0;
        // State, parent and process group are the first three fields after the name.
        fields >> state >> parent >> pgrp;
        if (pgrp == group && state != 'Z' && state != 'X')
            live.push_back(pid);
    }
    return live;
}
