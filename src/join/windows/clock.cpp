/*
 * Turns a time_t into local calendar time by going through a Windows FILETIME and the system's
 * current time zone rules.
 */
#include "join/clock.h"

#include <windows.h>

#include <cstdint>

namespace zarvik {

std::tm local_time(std::time_t moment) {
    // FILETIME counts 100 ns steps from 1601; time_t counts seconds from 1970.
    constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ull;
    // Moment 0 becomes 11644473600 × 10,000,000 = 116444736000000000 ticks, split into low and
    // high 32-bit halves below.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(moment) + kSecondsFrom1601To1970) * 10000000ull;
    const FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    std::tm result{};
    // On failure the result stays all zeros.
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return result;
    result.tm_year = local.wYear - 1900;
    result.tm_mon = local.wMonth - 1;
    result.tm_mday = local.wDay;
    result.tm_wday = local.wDayOfWeek;
    result.tm_hour = local.wHour;
    result.tm_min = local.wMinute;
    result.tm_sec = local.wSecond;
    // -1 marks daylight saving as unknown, since SYSTEMTIME does not say.
    result.tm_isdst = -1;
    return result;
}

}  // namespace zarvik
