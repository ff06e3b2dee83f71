#pragma once
#include <ctime>
#include <string>

// True when the local time `now` is the trigger of a delayed capture: same hour and
// minute, and nTrigDay 0 (every day) or the day of the week + 1 (1 Sunday ... 7 Saturday).
bool IsTriggerTime(int nTrigDay, int nTrigHour, int nTrigMinute, const std::tm& now);

// A capture's elapsed time as "%H:%M:%S": the hours within the current day, so the
// display starts again at 00:00:00 after 24 hours.
std::string FormatElapsed(std::time_t span);

// The clock line: local time as "%d/%m/%Y %H:%M:%S".
std::string FormatClock(std::time_t now);

std::tm LocalTime(std::time_t t);
