#include "dateparsing.h"

#include <array>
#include <cstdint>
#include <cstdio>

// One pass over the bytes, ASCII only: feeds are refreshed by the thousand, and
// the text is machine-written, so locale-aware parsing would only add cost and
// surprises.

namespace {

using namespace std::chrono;

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

constexpr bool isAlpha(char c)
{
    const unsigned char folded = static_cast<unsigned char>(c) | 0x20;
    return folded >= 'a' && folded <= 'z';
}

struct Cursor {
    const char* p;
    const char* end;

    bool atEnd() const { return p == end; }
    // '\0' past the end; a NUL inside the text matches nothing we look for.
    char peek() const { return p != end ? *p : '\0'; }
    bool accept(char c)
    {
        if (p == end || *p != c)
            return false;
        ++p;
        return true;
    }
    bool skipSpace()
    {
        const char* start = p;
        while (p != end && isSpace(*p))
            ++p;
        return p != start;
    }
};

// Reads a run of digits and returns its length; the value is only meaningful
// for runs of nine digits or fewer, which is all any caller accepts.
int readNumber(Cursor& c, int& value)
{
    int count = 0;
    int v = 0;
    for (; !c.atEnd() && isDigit(*c.p); ++c.p, ++count) {
        if (count < 9)
            v = v * 10 + (*c.p - '0');
    }
    value = v;
    return count;
}

// A run of letters, lower-cased; words too long for any name come back empty.
struct Word {
    std::array<char, 12> letters;
    std::size_t size = 0;

    std::string_view view() const { return {letters.data(), size}; }
};

Word readWord(Cursor& c)
{
    Word word;
    std::size_t count = 0;
    for (; !c.atEnd() && isAlpha(*c.p); ++c.p, ++count) {
        if (count < word.letters.size())
            word.letters[count] = static_cast<char>(*c.p | 0x20);
    }
    word.size = count <= word.letters.size() ? count : 0;
    return word;
}

constexpr std::array<std::string_view, 12> monthNames{
    "january", "february", "march", "april", "may", "june",
    "july", "august", "september", "october", "november", "december"};
constexpr std::array<std::string_view, 7> dayNames{
    "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};

// Names may be written in full or cut to three letters or more: "Sep", "Sept",
// "September", "Thu", "Thurs".
template <std::size_t N>
int indexOfName(std::string_view word, const std::array<std::string_view, N>& names)
{
    if (word.size() < 3)
        return -1;
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i].starts_with(word))
            return static_cast<int>(i);
    }
    return -1;
}

struct ZoneName {
    std::string_view name;
    int offsetMinutes;
};

// The North American names of RFC 822, and the unambiguous abbreviations
// that European and Asian-Pacific feeds write (IST, which names three zones,
// is left out on purpose).
constexpr auto zoneNames = std::to_array<ZoneName>({
    {"gmt", 0}, {"ut", 0}, {"utc", 0},
    {"est", -5 * 60}, {"edt", -4 * 60}, {"cst", -6 * 60}, {"cdt", -5 * 60},
    {"mst", -7 * 60}, {"mdt", -6 * 60}, {"pst", -8 * 60}, {"pdt", -7 * 60},
    {"ast", -4 * 60}, {"adt", -3 * 60}, {"akst", -9 * 60}, {"akdt", -8 * 60},
    {"hst", -10 * 60},
    {"wet", 0}, {"west", 60}, {"bst", 60}, {"cet", 60}, {"cest", 2 * 60},
    {"met", 60}, {"mest", 2 * 60}, {"eet", 2 * 60}, {"eest", 3 * 60}, {"msk", 3 * 60},
    {"hkt", 8 * 60}, {"sgt", 8 * 60}, {"awst", 8 * 60}, {"jst", 9 * 60}, {"kst", 9 * 60},
    {"acst", 9 * 60 + 30}, {"acdt", 10 * 60 + 30}, {"aest", 10 * 60}, {"aedt", 11 * 60},
    {"nzst", 12 * 60}, {"nzdt", 13 * 60},
});

struct Fields {
    int year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
    int offsetMinutes = 0; // east of UTC
};

// hh:mm[:ss[.fraction]]. The fraction keeps microseconds, the precision of the
// store; further digits are dropped rather than rounded so the date never moves
// into the next second.
bool readTime(Cursor& c, Fields& f, int minHourDigits)
{
    const int hourDigits = readNumber(c, f.hour);
    if (hourDigits < minHourDigits || hourDigits > 2 || !c.accept(':'))
        return false;
    if (readNumber(c, f.minute) != 2)
        return false;
    if (c.accept(':')) {
        if (readNumber(c, f.second) != 2)
            return false;
        if ((c.peek() == '.' || c.peek() == ',') && c.p + 1 != c.end && isDigit(c.p[1])) {
            ++c.p;
            int scale = 100000;
            int micro = 0;
            for (; !c.atEnd() && isDigit(*c.p); ++c.p) {
                micro += (*c.p - '0') * scale;
                scale /= 10;
            }
            f.microsecond = micro;
        }
    }
    if (f.hour > 23 || f.minute > 59 || f.second > 60)
        return false;
    // A leap second reads as the second before it, so the date stays in its
    // own minute, day and year.
    if (f.second == 60)
        f.second = 59;
    return true;
}

// +hhmm, +hh:mm or +hh.
bool readOffset(Cursor& c, int& offsetMinutes)
{
    const int sign = *c.p == '-' ? -1 : 1;
    ++c.p;
    int value = 0;
    int hours = 0;
    int minutes = 0;
    const int digits = readNumber(c, value);
    if (digits == 4) {
        hours = value / 100;
        minutes = value % 100;
    } else if (digits == 2) {
        hours = value;
        if (c.accept(':') && readNumber(c, minutes) != 2)
            return false;
    } else {
        return false;
    }
    if (hours > 23 || minutes > 59)
        return false;
    offsetMinutes = sign * (hours * 60 + minutes);
    return true;
}

bool readZone(Cursor& c, int& offsetMinutes)
{
    if (c.peek() == '+' || c.peek() == '-')
        return readOffset(c, offsetMinutes);
    const Word word = readWord(c);
    const std::string_view name = word.view();
    if (name.empty())
        return false;
    if (name.size() == 1) {
        // RFC 2822: RFC 822 got the sign of the military letters backwards, so
        // they carry no usable offset; read them all as UTC. J is local time.
        if (name[0] == 'j')
            return false;
        offsetMinutes = 0;
        return true;
    }
    for (const ZoneName& zone : zoneNames) {
        if (zone.name == name) {
            offsetMinutes = zone.offsetMinutes;
            // "GMT+0200": the name only says the offset that follows is from UTC.
            if (zone.offsetMinutes == 0 && (c.peek() == '+' || c.peek() == '-'))
                return readOffset(c, offsetMinutes);
            return true;
        }
    }
    return false;
}

// White space, then at most a parenthesised comment ("+0000 (GMT)"), then the end.
bool readTrailer(Cursor& c)
{
    c.skipSpace();
    if (c.accept('(')) {
        int depth = 1;
        for (; !c.atEnd() && depth > 0; ++c.p) {
            if (*c.p == '(')
                ++depth;
            else if (*c.p == ')')
                --depth;
        }
        if (depth > 0)
            return false;
        c.skipSpace();
    }
    return c.atEnd();
}

void skipFieldSeparators(Cursor& c)
{
    while (!c.atEnd() && (isSpace(*c.p) || *c.p == ','))
        ++c.p;
}

// Between day, month and year: white space, commas, and the dashes of the old
// "06-Nov-94" form.
void skipDateSeparators(Cursor& c)
{
    while (!c.atEnd() && (isSpace(*c.p) || *c.p == ',' || *c.p == '-'))
        ++c.p;
}

bool readMonthName(Cursor& c, int& month)
{
    const int index = indexOfName(readWord(c).view(), monthNames);
    if (index < 0)
        return false;
    month = index + 1;
    c.accept('.');
    return true;
}

bool readDay(Cursor& c, int& day)
{
    const int digits = readNumber(c, day);
    return digits == 1 || digits == 2;
}

// RFC 2822: two-digit years 00-49 are 20xx and 50-99 are 19xx; three-digit
// years (a year 2000 bug of old software) are counted from 1900.
bool readRfcYear(Cursor& c, int& year)
{
    switch (readNumber(c, year)) {
    case 2:
        year += year < 50 ? 2000 : 1900;
        return true;
    case 3:
        year += 1900;
        return true;
    case 4:
        return true;
    default:
        return false;
    }
}

bool timeFollows(const Cursor& c)
{
    const char* q = c.p;
    while (q != c.end && isDigit(*q))
        ++q;
    const auto digits = q - c.p;
    return digits >= 1 && digits <= 2 && q != c.end && *q == ':';
}

// RFC 822 and the ways feeds bend it:
//   [weekday[.][,]] day[,] month[.][,] year [time] [zone] [(comment)]
//   [weekday[,]] month day[,] year [time] [zone]
//   [weekday] month day time [zone] year          (asctime, date(1))
// A missing time is midnight; the weekday is not checked against the date,
// since feeds get it wrong more often than the date itself.
bool readRfc(Cursor& c, Fields& f)
{
    bool monthFirst = false;
    if (isAlpha(c.peek())) {
        const Word word = readWord(c);
        if (indexOfName(word.view(), dayNames) >= 0) {
            c.accept('.');
            skipFieldSeparators(c);
            if (isAlpha(c.peek())) {
                if (!readMonthName(c, f.month))
                    return false;
                monthFirst = true;
            }
        } else if (const int month = indexOfName(word.view(), monthNames); month >= 0) {
            f.month = month + 1;
            c.accept('.');
            monthFirst = true;
        } else {
            return false;
        }
    }

    if (monthFirst) {
        skipDateSeparators(c);
        if (!readDay(c, f.day))
            return false;
        skipDateSeparators(c);
        if (timeFollows(c)) {
            if (!readTime(c, f, 1))
                return false;
            c.skipSpace();
            if (!isDigit(c.peek()) && !readZone(c, f.offsetMinutes))
                return false;
            c.skipSpace();
            return readRfcYear(c, f.year) && readTrailer(c);
        }
    } else {
        if (!readDay(c, f.day))
            return false;
        skipDateSeparators(c);
        if (!readMonthName(c, f.month))
            return false;
        skipDateSeparators(c);
    }
    if (!readRfcYear(c, f.year))
        return false;

    skipFieldSeparators(c);
    if (isDigit(c.peek()) && !readTime(c, f, 1))
        return false;
    c.skipSpace();
    if (!c.atEnd() && c.peek() != '(' && !readZone(c, f.offsetMinutes))
        return false;
    return readTrailer(c);
}

// RFC 3339 / W3C / ISO 8601 extended format:
//   YYYY[-MM[-DD[(T|t|blank)hh:mm[:ss[.fraction]][zone]]]]
// A partial date is the start of its period.
bool readIso(Cursor& c, Fields& f)
{
    if (readNumber(c, f.year) != 4)
        return false;
    if (c.atEnd())
        return true;
    if (!c.accept('-') || readNumber(c, f.month) != 2)
        return false;
    if (c.atEnd())
        return true;
    if (!c.accept('-') || readNumber(c, f.day) != 2)
        return false;
    if (c.atEnd())
        return true;
    if (!c.accept('T') && !c.accept('t') && !c.skipSpace())
        return false;
    if (!readTime(c, f, 2))
        return false;
    if (c.atEnd())
        return true;
    // Zone names ("2010-03-18 09:50:37 GMT") only after a blank, so a stray
    // letter glued to the time is not taken for a military zone.
    const bool spaced = c.skipSpace();
    if (!spaced && isAlpha(c.peek()) && (c.peek() | 0x20) != 'z')
        return false;
    return readZone(c, f.offsetMinutes) && c.atEnd();
}

std::optional<Date> toDate(const Fields& f)
{
    const year_month_day date{year{f.year}, month{static_cast<unsigned>(f.month)},
                              day{static_cast<unsigned>(f.day)}};
    if (!date.ok())
        return std::nullopt;
    return Date{sys_days{date}} + hours{f.hour} + minutes{f.minute - f.offsetMinutes}
           + seconds{f.second} + microseconds{f.microsecond};
}

} // namespace

std::optional<Date> dateWithFormattedString(std::string_view text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && isSpace(*begin))
        ++begin;
    while (end != begin && isSpace(end[-1]))
        --end;
    if (begin == end)
        return std::nullopt;

    // Four leading digits can only be an ISO year; a day has one or two.
    const char* digitsEnd = begin;
    while (digitsEnd != end && isDigit(*digitsEnd))
        ++digitsEnd;

    Cursor cursor{begin, end};
    Fields fields;
    const bool read = digitsEnd - begin == 4 ? readIso(cursor, fields) : readRfc(cursor, fields);
    if (!read)
        return std::nullopt;
    return toDate(fields);
}

std::optional<Date> dateWithFormattedString(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    return dateWithFormattedString(std::string_view(*text));
}

std::optional<Date> dateWithFormattedString(const std::string& text)
{
    return dateWithFormattedString(std::string_view(text));
}

std::optional<Date> dateWithFormattedString(const char* text)
{
    if (!text)
        return std::nullopt;
    return dateWithFormattedString(std::string_view(text));
}

std::string rfc3339String(Date date)
{
    // Plain 64-bit arithmetic rather than chrono's: it must hold for any Date,
    // including ones whose day or year would overflow chrono's types.
    constexpr std::int64_t microsPerDay = 86'400'000'000;
    const std::int64_t micros = date.time_since_epoch().count();
    std::int64_t days = micros / microsPerDay;
    std::int64_t timeOfDay = micros % microsPerDay;
    if (timeOfDay < 0) {
        timeOfDay += microsPerDay;
        --days;
    }

    // Civil date from days since 1970-01-01 (proleptic Gregorian, eras of 400 years).
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153; // March is 0
    const std::int64_t dayOfMonth = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const std::int64_t monthOfYear = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = yearOfEra + era * 400 + (monthOfYear <= 2 ? 1 : 0);

    const std::int64_t secondOfDay = timeOfDay / 1'000'000;
    const std::int64_t fraction = timeOfDay % 1'000'000;

    char text[64];
    int length = std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld",
                               static_cast<long long>(year), static_cast<long long>(monthOfYear),
                               static_cast<long long>(dayOfMonth),
                               static_cast<long long>(secondOfDay / 3600),
                               static_cast<long long>(secondOfDay / 60 % 60),
                               static_cast<long long>(secondOfDay % 60));
    std::string result(text, static_cast<std::size_t>(length));
    if (fraction != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, ".%06lld", static_cast<long long>(fraction));
        std::string_view shown(digits, 7);
        while (shown.back() == '0')
            shown.remove_suffix(1);
        result += shown;
    }
    result += 'Z';
    return result;
}
