/*
 * Converts a Date to and from the fixed 20-character UTC form. format splits the time point into
 * whole days and the time of day. parse checks separators, digits and ranges, then builds the time
 * point from the calendar date plus hours, minutes and seconds.
 */
#include "Quellis/support/IsoDate.h"

#include <cstdio>

namespace {

using namespace std::chrono;

// The caller must make sure text holds count characters from from; parse checks the length of 20
// first. out is left untouched on failure.
bool digits(std::string_view text, std::size_t from, std::size_t count, int& out) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

}  // namespace

namespace IsoDate {

std::string format(Date date) {
    // floor, unlike a truncating cast, also rounds dates before 1970 toward the past, so 0.5 s
    // before the epoch becomes 1969-12-31T23:59:59Z.
    const auto seconds = floor<std::chrono::seconds>(date);
    const auto day = floor<days>(seconds);
    const year_month_day calendar{day};
    // seconds - day lies in [0 s, 86400 s), so hours stay in 0 to 23.
    const hh_mm_ss time{seconds - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(calendar.year()),
                  static_cast<unsigned>(calendar.month()), static_cast<unsigned>(calendar.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

std::optional<Date> parse(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!digits(text, 0, 4, y) || !digits(text, 5, 2, mo) || !digits(text, 8, 2, d) || !digits(text, 11, 2, h) ||
        !digits(text, 14, 2, mi) || !digits(text, 17, 2, s)) {
        return std::nullopt;
    }
    const year_month_day calendar{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // ok() rejects dates such as 2025-02-29 or month 13, and a seconds value of 60 is refused.
    if (!calendar.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    // A date holds nanoseconds in 64 bits: about the years 1678 to 2262.
    if (y < 1678 || y > 2261) return std::nullopt;
    return Date{sys_days{calendar} + hours{h} + minutes{mi} + std::chrono::seconds{s}};
}

}  // namespace IsoDate
