#pragma once
#include <sys/types.h>

#include <vector>

// The processes of a process group that still run, from /proc: not those that ended and
// wait to be reaped (the browser's helpers are reaped by the system, not by us).
std::vector<pid_t> LiveInGroup(pid_t group);
