/*
 * Clock helpers for the main window: the delayed-capture trigger test, and the elapsed and
 * wall-clock text.
 */
#include "CaptureClock.h"

#include <cstdio>

bool IsTriggerTime(int nTrigDay, int nTrigHour, int nTrigMinute, const std::tm& now)
{
    // tm_wday counts from 0 for Sunday, so nTrigDay 1 matches Sunday.
    return now.tm_hour == nTrigHour && now.tm_min == nTrigMinute && (nTrigDay == 0 || nTrigDay == now.tm_wday + 1);
}

std::string FormatElapsed(std::time_t span)
{
    if (span < 0)  // the clock was set back during the capture
        span = 0;
    char text[16];
    // 90061 seconds give 25 hours, shown as 1: "01:01:01".
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(span / 3600 % 24),
                  static_cast<int>(span / 60 % 60), static_cast<int>(span % 60));
    return text;
}

std::string FormatClock(std::time_t now)
{
    std::tm local = LocalTime(now);
    char text[64];
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
    return text;
}

std::tm LocalTime(std::time_t t)
{
    // Zeroed, so every field has a value even if localtime_r fails.
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}
