/*
 * Reads the machine's clocks and converts calendar fields to ticks by counting days.
 * localNowTicks() sends the local fields through ticksFromLocal() and adds the part below a
 * second; monotonicSeconds() forwards to steadySeconds().
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>

namespace platform {

namespace {

using namespace std::chrono;

// Days from 0001-01-01 to the given civil date (proleptic Gregorian).
int64_t daysFromYearOne(int year, int month, int day) {
    const sys_days date = std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                          std::chrono::day{static_cast<unsigned>(day)};
    const sys_days origin = std::chrono::year{1} / January / 1;
    return (date - origin).count();
}

}  // namespace

int64_t ticksFromLocal(int year, int month, int day, int hour, int minute, int second) {
    // The day count is 64-bit, so the product does not overflow. 0001-01-02 00:00:01 gives 1 *
    // 86400 + 1 = 86401 seconds, or 864'010'000'000 ticks.
    const int64_t seconds = daysFromYearOne(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return seconds * kTicksPerSecond;
}

int64_t SystemClock::localNowTicks() const {
    const auto now = system_clock::now();
    const std::time_t whole = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&whole, &local);
    const auto sinceEpoch = duration_cast<nanoseconds>(now.time_since_epoch());
    // to_time_t may round; take the fraction from the same instant it names.
    const int64_t fractionTicks = (sinceEpoch.count() - static_cast<int64_t>(whole) * 1'000'000'000) / 100;
    // std::tm counts years from 1900 and months from 0. If whole was rounded up, fractionTicks is
    // negative and the sum still names the right instant.
    return ticksFromLocal(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec) +
           fractionTicks;
}

double SystemClock::monotonicSeconds() const { return steadySeconds(); }

double steadySeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace platform
