/*
 * Pins down which date texts dateWithFormattedString reads, which it refuses, and what
 * rfc3339String writes. The accepted forms are tables of input and expected UTC text: an input is
 * parsed, the result is written back with rfc3339String, and the two strings are compared. The
 * reading tests therefore depend on the writer, which has a test of its own built on dates from
 * utc() instead of parsed text. When many rows fail at once, look at WritesRfc3339 first.
 */
#include "utility/dateparsing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace std::chrono;

struct Reading {
    std::string_view text;
    std::string_view utc; // the instant expected, written as rfc3339String writes it
};

// Readable failures: a Date prints as bytes, its RFC 3339 text does not.
std::string shown(const std::optional<Date>& date)
{
    // A word that no RFC 3339 text can equal stands for an empty result, so one string comparison
    // checks both whether a date was read and which one.
    return date ? rfc3339String(*date) : std::string("nullopt");
}

// A failure is reported from inside this loop whichever test called it, so the input is added to
// the message to tell which row it was. EXPECT_EQ lets the loop go on, and one run lists every row
// that fails.
void expectReadings(std::initializer_list<Reading> readings)
{
    for (const Reading& reading : readings)
        EXPECT_EQ(shown(dateWithFormattedString(reading.text)), reading.utc) << '"' << reading.text << '"';
}

// Builds an expected date from calendar fields without going through the parser. The last argument
// counts microseconds and is not the digits of a fraction: half a second is 500000, and 123 means
// .000123. The year is a signed int so that tests can pass -1 and 10000.
Date utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0, int us = 0)
{
    return Date{sys_days{year{y} / month{m} / day{d}}} + hours{hh} + minutes{mm} + seconds{ss}
           + microseconds{us};
}

} // namespace

// An offset is subtracted to reach UTC: 15:21:36 -0530 becomes 20:51:36, and EST, five hours
// behind, turns 14:48:22 into 19:48:22. A missing zone means UTC and a missing time midnight. Of
// the two-digit years, 49 falls in the 2000s and 50 in the 1900s, while a three-digit year is
// added to 1900, so 103 is 2003. Second 60, a leap second, is read as 59.
TEST(DateParsing, ReadsRfc822Dates)
{
    // Names match in any case, abbreviated or written out. Month and day may change places, and
    // the year may come last, as asctime() writes it.
    expectReadings({
        {"Tue, 10 Jun 2003 04:00:00 GMT", "2003-06-10T04:00:00Z"},
        {"Sat, 07 Sep 2002 00:00:01 GMT", "2002-09-07T00:00:01Z"},
        {"Thu, 5 Jan 2006 13:20:00 +0000", "2006-01-05T13:20:00Z"},
        {"Mon, 1 Dec 2008 14:48:22 EST", "2008-12-01T19:48:22Z"},
        {"Wed, 02 Oct 2002 13:00:00 GMT", "2002-10-02T13:00:00Z"},
        {"Wed, 02 Oct 2002 15:00:00 +0200", "2002-10-02T13:00:00Z"},
        {"Sun, 19 May 2002 15:21:36 -0530", "2002-05-19T20:51:36Z"},
        {"Sun, 19 May 2002 15:21:36 +05:30", "2002-05-19T09:51:36Z"},
        {"Fri, 31 Dec 1999 23:59:59 -0000", "1999-12-31T23:59:59Z"},
        {"Sat, 01 Jan 2000 00:30:00 +0100", "1999-12-31T23:30:00Z"}, // offset crosses the year
        // Without weekday, without seconds, two- and three-digit years.
        {"02 Oct 2002 08:00 EDT", "2002-10-02T12:00:00Z"},
        {"2 Oct 02 08:00:00 GMT", "2002-10-02T08:00:00Z"},
        {"01 Jan 49 00:00:00 GMT", "2049-01-01T00:00:00Z"},
        {"01 Jan 50 00:00:00 GMT", "1950-01-01T00:00:00Z"},
        {"01 Jan 103 00:00:00 GMT", "2003-01-01T00:00:00Z"},
        {"Tue, 10 Jun 2003", "2003-06-10T00:00:00Z"},
        {"Tue, 10 Jun 2003 04:00:00", "2003-06-10T04:00:00Z"},
        // Zone names.
        {"10 Jun 2003 04:00:00 UT", "2003-06-10T04:00:00Z"},
        {"10 Jun 2003 04:00:00 UTC", "2003-06-10T04:00:00Z"},
        {"10 Jun 2003 04:00:00 Z", "2003-06-10T04:00:00Z"},
        {"10 Jun 2003 04:00:00 CST", "2003-06-10T10:00:00Z"},
        {"10 Jun 2003 04:00:00 CDT", "2003-06-10T09:00:00Z"},
        {"10 Jun 2003 04:00:00 MST", "2003-06-10T11:00:00Z"},
        {"10 Jun 2003 04:00:00 MDT", "2003-06-10T10:00:00Z"},
        {"10 Jun 2003 04:00:00 PST", "2003-06-10T12:00:00Z"},
        {"10 Jun 2003 04:00:00 PDT", "2003-06-10T11:00:00Z"},
        {"10 Jun 2003 04:00:00 AST", "2003-06-10T08:00:00Z"},
        {"10 Jun 2003 04:00:00 ADT", "2003-06-10T07:00:00Z"},
        {"10 Jun 2003 04:00:00 AKST", "2003-06-10T13:00:00Z"},
        {"10 Jun 2003 04:00:00 AKDT", "2003-06-10T12:00:00Z"},
        {"10 Jun 2003 04:00:00 HST", "2003-06-10T14:00:00Z"},
        {"Fri, 18 Nov 2011 14:20:04 CET", "2011-11-18T13:20:04Z"},
        {"Tue, 10 Jun 2003 04:00:00 CEST", "2003-06-10T02:00:00Z"},
        {"Tue, 10 Jun 2003 04:00:00 BST", "2003-06-10T03:00:00Z"},
        {"Tue, 10 Jun 2003 04:00:00 JST", "2003-06-09T19:00:00Z"},
        {"Tue, 10 Jun 2003 04:00:00 ACST", "2003-06-09T18:30:00Z"},
        {"10 Jun 2003 04:00:00 GMT+0200", "2003-06-10T02:00:00Z"},
        {"10 Jun 2003 04:00:00 gmt", "2003-06-10T04:00:00Z"},
        // Military letters are UTC whatever the letter says.
        {"10 Jun 2003 04:00:00 A", "2003-06-10T04:00:00Z"},
        {"10 Jun 2003 04:00:00 M", "2003-06-10T04:00:00Z"},
        {"10 Jun 2003 04:00:00 N", "2003-06-10T04:00:00Z"},
        {"10 Jun 2003 04:00:00 y", "2003-06-10T04:00:00Z"},
        // Folding white space, comments.
        {"Tue,  10\tJun 2003\r\n 04:00:00   GMT", "2003-06-10T04:00:00Z"},
        {"\t Tue, 10 Jun 2003 04:00:00 GMT \r\n", "2003-06-10T04:00:00Z"},
        {"Mon, 01 Dec 2008 14:48:22 -0500 (EST)", "2008-12-01T19:48:22Z"},
        {"Mon, 01 Dec 2008 14:48:22 +0000 (Coordinated (Universal) Time)", "2008-12-01T14:48:22Z"},
        // What feeds actually write.
        {"Wednesday, 02 October 2002 08:00:00 EST", "2002-10-02T13:00:00Z"},
        {"Thursday, 18 September 2003 10:00:00 GMT", "2003-09-18T10:00:00Z"},
        {"Thu, 18 Sept 2003 10:00:00 GMT", "2003-09-18T10:00:00Z"},
        {"Thurs, 18 Sep. 2003 10:00:00 GMT", "2003-09-18T10:00:00Z"},
        {"Tue. 10 Jun 2003 04:00:00 GMT", "2003-06-10T04:00:00Z"},
        {"Tue 10 Jun 2003 04:00:00 GMT", "2003-06-10T04:00:00Z"},
        {"Tue, 10, Jun 2003 04:00:00 GMT", "2003-06-10T04:00:00Z"},
        {"TUE, 10 JUN 2003 04:00:00 gmt", "2003-06-10T04:00:00Z"},
        {"tue, 10 jun 2003 4:00:00 gmt", "2003-06-10T04:00:00Z"},
        {"Sunday, 06-Nov-94 08:49:37 GMT", "1994-11-06T08:49:37Z"},
        {"Tue, Jun 10 2003 04:00:00 GMT", "2003-06-10T04:00:00Z"},
        {"June 10, 2003 04:00:00 PDT", "2003-06-10T11:00:00Z"},
        {"Sun Nov  6 08:49:37 1994", "1994-11-06T08:49:37Z"},
        {"Wed Oct 02 08:00:00 EDT 2002", "2002-10-02T12:00:00Z"},
        {"Tue, 10 Jun 2003 04:00:00.25 GMT", "2003-06-10T04:00:00.25Z"},
        {"Sat, 31 Dec 2016 23:59:60 GMT", "2016-12-31T23:59:59Z"},
        {"Thu, 29 Feb 2024 12:00:00 GMT", "2024-02-29T12:00:00Z"},
        {"Tue, 29 Feb 2000 12:00:00 GMT", "2000-02-29T12:00:00Z"},
    });
}

// The separator between date and time may be T, t or a space, and an offset may leave out its
// colon or its minutes, so +05 is five hours. Surplus fraction digits are cut, not rounded:
// .1234569999 gives .123456, and rounding .999999999 up would push the time into the next second.
TEST(DateParsing, ReadsW3cDates)
{
    expectReadings({
        {"2003-12-13T18:30:02Z", "2003-12-13T18:30:02Z"},
        {"2003-12-13T18:30:02.25+01:00", "2003-12-13T17:30:02.25Z"},
        {"2002-10-02T10:00:00-05:00", "2002-10-02T15:00:00Z"},
        {"2002-10-02T10:00:00-0500", "2002-10-02T15:00:00Z"},
        {"2002-10-02T10:00:00+05", "2002-10-02T05:00:00Z"},
        {"2002-10-02T10:00:00+05:45", "2002-10-02T04:15:00Z"},
        {"2002-10-02T10:00:00-00:00", "2002-10-02T10:00:00Z"},
        {"2002-10-02T10:00Z", "2002-10-02T10:00:00Z"},
        {"2002-10-02T10:00+01:00", "2002-10-02T09:00:00Z"},
        {"2002-10-02t10:00:00z", "2002-10-02T10:00:00Z"},
        {"2002-10-02 10:00:00Z", "2002-10-02T10:00:00Z"},
        {"2010-03-18 09:50:37", "2010-03-18T09:50:37Z"},
        {"2010-03-18 09:50:37 +0000", "2010-03-18T09:50:37Z"},
        {"2010-03-18 09:50:37 GMT", "2010-03-18T09:50:37Z"},
        {"2010-03-18T09:50:37", "2010-03-18T09:50:37Z"},
        {"  2003-12-13T18:30:02Z\n", "2003-12-13T18:30:02Z"},
        // Partial dates: the start of the period.
        {"2002-10-02", "2002-10-02T00:00:00Z"},
        {"2002-10", "2002-10-01T00:00:00Z"},
        {"2002", "2002-01-01T00:00:00Z"},
        // Fractions of any length: microseconds kept, the rest truncated.
        {"2003-12-13T18:30:02.5Z", "2003-12-13T18:30:02.5Z"},
        {"2003-12-13T18:30:02.123456Z", "2003-12-13T18:30:02.123456Z"},
        {"2003-12-13T18:30:02.1234569999Z", "2003-12-13T18:30:02.123456Z"},
        {"2003-12-13T18:30:02.000001Z", "2003-12-13T18:30:02.000001Z"},
        {"2003-12-13T18:30:02,5Z", "2003-12-13T18:30:02.5Z"},
        {"2003-12-13T18:30:02.999999999-00:00", "2003-12-13T18:30:02.999999Z"},
        // Offsets that move the date across a day, a month, a year.
        {"2004-03-01T00:30:00+01:00", "2004-02-29T23:30:00Z"},
        {"1999-12-31T23:00:00-02:00", "2000-01-01T01:00:00Z"},
        {"1998-12-31T23:59:60Z", "1998-12-31T23:59:59Z"},
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {"9999-12-31T23:59:59.999999Z", "9999-12-31T23:59:59.999999Z"},
    });
}

// Many of these are close neighbours of accepted texts: second 60 is read but 61 is not, and 29
// February exists in 2000 but not in 1900, which is divisible by 100 but not by 400. The whole
// text must be used up, so junk after a complete date makes the result empty instead of being
// ignored.
TEST(DateParsing, RejectsWhatItCannotRead)
{
    // The two families differ in strictness: a one-digit day or hour passes in an RFC 822 date but
    // not in a W3C one, and the zone letter A is read in the first and refused in the second. In
    // an offset, 24 hours or 60 minutes are out of range, hence +2400 and +0160.
    for (std::string_view text : {
             "", " ", "\t\r\n", "garbage", "now", "yesterday", "0", "123", "12345", "20031213T183002Z",
             "2003-02-30", "2003-02-29", "1900-02-29", "2003-13-01", "2003-00-10", "2003-01-00",
             "2003-01-32", "2003-1-5", "2003-01-5", "2003/01/05", "03-01-05",
             "2003-12-13T", "2003-12-13T25:00:00Z", "2003-12-13T24:00:00Z", "2003-12-13T18:61:00Z",
             "2003-12-13T18:30:61Z", "2003-12-13T18Z", "2003-12-13T18:3Z", "2003-12-13T8:30:00Z",
             "2003-12-13T18:30:02.Z", "2003-12-13T18:30:02+", "2003-12-13T18:30:02+1",
             "2003-12-13T18:30:02+01:0", "2003-12-13T18:30:02+2400", "2003-12-13T18:30:02+0160",
             "2003-12-13T18:30:02ZZ", "2003-12-13T18:30:02Z junk", "2003-12-13T18:30:02A",
             "2003-12-13T18:30:02 XYZ", "2003-12-13 junk",
             "Mon, 32 Jan 2003 10:00:00 GMT", "Mon, 0 Jan 2003 10:00:00 GMT",
             "Fri, 30 Feb 2003 10:00:00 GMT", "Sat, 29 Feb 2003 10:00:00 GMT",
             "Tue, 10 Jun 2003 25:00:00 GMT", "Tue, 10 Jun 2003 04:61:00 GMT",
             "Tue, 10 Jun 2003 04:00:61 GMT", "Tue, 10 Jun 2003 04:00:00 GMT junk",
             "Tue, 10 Jun 2003 04:00:00 GMT (unclosed", "Tue, 10 Jun 2003 04:00:00 XYZ",
             "Tue, 10 Jun 2003 04:00:00 J", "Tue, 10 Jun 2003 04:00:00 +05:30:00",
             "Tue, 10 Jun 2003 04:00:00 +123", "Tue, 10 Jun 2003 04:00 :00 GMT",
             "Tue, 10 Foo 2003 04:00:00 GMT", "Tue, 10 Ju 2003 04:00:00 GMT",
             "Tue, 10 Junes 2003 04:00:00 GMT", "Tuesdays, 10 Jun 2003 04:00:00 GMT",
             "Tue, 10 Jun 3 04:00:00 GMT", "Tue, 10 Jun 20031 04:00:00 GMT",
             "Tue, 10 Jun 200304:00:00 GMT", "Tue, 100 Jun 2003 04:00:00 GMT", "Tue, Jun 2003",
             "10 Jun", "Tue,", "Jun", "Tue, 10 Jun 2003 04 GMT", "Tue, 10 Jun 2003 04:00:00 GMT+",
         }) {
        // Comparing with "nullopt", and not just testing for an empty result, makes a failure
        // print the date that was wrongly read.
        EXPECT_EQ(shown(dateWithFormattedString(text)), "nullopt") << '"' << text << '"';
    }
    // Bytes past a NUL are still text that must be read.
    EXPECT_FALSE(dateWithFormattedString(std::string_view("2002\0-10", 8)));
}

TEST(DateParsing, AcceptsEveryStringType)
{
    const Date expected = utc(2002, 10, 2, 10);
    // An empty optional never equals a date, so a failed parse fails these comparisons without
    // being dereferenced.
    EXPECT_EQ(dateWithFormattedString("2002-10-02T10:00:00Z"), expected);
    EXPECT_EQ(dateWithFormattedString(std::string("2002-10-02T10:00:00Z")), expected);
    EXPECT_EQ(dateWithFormattedString(std::optional<std::string>("2002-10-02T10:00:00Z")), expected);
    EXPECT_FALSE(dateWithFormattedString(std::optional<std::string>()));
    EXPECT_FALSE(dateWithFormattedString(std::optional<std::string>("not a date")));
    // The cast gives the null the type of a C string; such a pointer has to yield no date.
    EXPECT_FALSE(dateWithFormattedString(static_cast<const char*>(nullptr)));
}

// Fractions lose their trailing zeros, and a whole second has no point at all: 120000 microseconds
// give .12. Dates before 1970 count as negative, so one microsecond after 23:59:59 on 31 December
// 1969 is -999999 microseconds; rounding that towards zero would land in 1970, and the writer has
// to round down to find the right second.
TEST(DateParsing, WritesRfc3339)
{
    const struct {
        Date date;
        std::string_view text;
    } cases[] = {
        {Date{}, "1970-01-01T00:00:00Z"},
        {utc(2003, 12, 13, 18, 30, 2), "2003-12-13T18:30:02Z"},
        {utc(2003, 12, 13, 18, 30, 2, 500000), "2003-12-13T18:30:02.5Z"},
        {utc(2003, 12, 13, 18, 30, 2, 123), "2003-12-13T18:30:02.000123Z"},
        {utc(2003, 12, 13, 18, 30, 2, 120000), "2003-12-13T18:30:02.12Z"},
        {utc(2003, 12, 13, 18, 30, 2, 999999), "2003-12-13T18:30:02.999999Z"},
        {utc(1969, 12, 31, 23, 59, 59, 1), "1969-12-31T23:59:59.000001Z"},
        {utc(2000, 2, 29), "2000-02-29T00:00:00Z"},
        {utc(1600, 3, 1), "1600-03-01T00:00:00Z"},
        {utc(0, 1, 1), "0000-01-01T00:00:00Z"},
        {utc(9999, 12, 31, 23, 59, 59), "9999-12-31T23:59:59Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rfc3339String(c.date), c.text);

    // Out of the four-digit range: any text will do, as long as it is produced.
    for (Date extreme : {Date::min(), Date::max(), utc(-1, 1, 1), utc(10000, 1, 1)})
        EXPECT_FALSE(rfc3339String(extreme).empty());
}

// Reading what was written must give back the same instant to the microsecond, here from year 1 to
// year 9999. Years outside four digits are left out, since WritesRfc3339 asks only that their text
// is not empty.
TEST(DateParsing, RoundTripsThroughRfc3339)
{
    for (Date date : {Date{}, utc(2003, 12, 13, 18, 30, 2), utc(2003, 12, 13, 18, 30, 2, 250000),
                      utc(2024, 2, 29, 23, 59, 59, 999999), utc(1969, 7, 20, 20, 17, 40, 1),
                      utc(1, 1, 1), utc(9999, 12, 31, 23, 59, 59, 999999)}) {
        const std::string text = rfc3339String(date);
        EXPECT_EQ(dateWithFormattedString(text), date) << text;
    }
}
