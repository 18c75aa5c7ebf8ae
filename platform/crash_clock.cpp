/*
 * Formats local time by integer arithmetic alone. prepare_crash_clock() has to run beforehand,
 * outside a signal handler, to store the offset; until it succeeds the offset is 0 and times come
 * out in UTC.
 */
#include "platform/crash_clock.h"

#include <atomic>
#include <ctime>

namespace zanth::platform {

namespace {

std::atomic<int64_t> utc_offset_seconds{0};

void two_digits(char* out, int64_t value) {
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
}

} // namespace

void prepare_crash_clock() {
    time_t now = time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local) != nullptr) utc_offset_seconds.store(local.tm_gmtoff);
}

int64_t crash_clock_now() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

void format_crash_time(int64_t unix_seconds, char (&out)[20]) {
    int64_t t = unix_seconds + utc_offset_seconds.load();
    int64_t days = t / 86400;
    int64_t secs = t % 86400;
    // Division truncates toward zero, so times before 1970 need a correction: t = -1 gives day 0
    // and second -1, which become day -1 and second 86399, or 23:59:59.
    if (secs < 0) {
        secs += 86400;
        days -= 1;
    }
    // Civil date from a day count since 1970-01-01 (proleptic Gregorian calendar, 400-year eras).
    int64_t z = days + 719468;
    // Years here start on 1 March, which puts the leap day last. For 1970-01-01, z = 719468 gives
    // era 4, doe 135080, yoe 369, doy 306 and mp 10, hence day 1, month 1, year 1970.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t day = doy - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    // The buffer has room for four year digits, so other years print as 0000.
    if (year < 0 || year > 9999) year = 0;
    two_digits(out, year / 100);
    two_digits(out + 2, year % 100);
    out[4] = '-';
    two_digits(out + 5, month);
    out[7] = '-';
    two_digits(out + 8, day);
    out[10] = ' ';
    two_digits(out + 11, secs / 3600);
    out[13] = ':';
    two_digits(out + 14, secs / 60 % 60);
    out[16] = ':';
    two_digits(out + 17, secs % 60);
    out[19] = '\0';
}

} // namespace zanth::platform
