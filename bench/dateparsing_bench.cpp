// Date parsing throughput over the formats feeds publish, on one core.
// Prints one line: "dateparsing: N strings/s".

#include "utility/dateparsing.h"

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <string_view>

namespace {

// A date string and whether the parser must accept it.
struct Sample {
    std::string_view text;
    bool readable;
};

// The last two must be refused: one has the right form but a day February lacks, the other is no
// date at all.
constexpr Sample samples[] = {
    {"Tue, 10 Jun 2003 04:00:00 GMT", true},
    {"Sat, 07 Sep 2002 00:00:01 GMT", true},
    {"Thu, 5 Jan 2006 13:20:00 +0000", true},
    {"Mon, 1 Dec 2008 14:48:22 EST", true},
    {"Wednesday, 02 October 2002 08:00:00 EST", true},
    {"02 Oct 2002 08:00 EDT", true},
    {"Sun, 19 May 02 15:21:36 -0530", true},
    {"Mon, 01 Dec 2008 14:48:22 -0500 (EST)", true},
    {"Tue,  10\tJun 2003\r\n 04:00:00   PDT", true},
    {"Thu, 18 Sept 2003 10:00:00 Z", true},
    {"Sunday, 06-Nov-94 08:49:37 GMT", true},
    {"Wed Oct 02 08:00:00 EDT 2002", true},
    {"2003-12-13T18:30:02Z", true},
    {"2003-12-13T18:30:02.25+01:00", true},
    {"2002-10-02T10:00:00-05:00", true},
    {"2003-12-13T18:30:02.123456789Z", true},
    {"2010-03-18 09:50:37", true},
    {"2002-10-02", true},
    {"2002-10", true},
    {"2002", true},
    {"Fri, 30 Feb 2003 10:00:00 GMT", false},
    {"not a date", false},
};

} // namespace

int main()
{
    using Clock = std::chrono::steady_clock;
    // The clock is read once per 2000 rounds of 22 samples, so its cost is spread over 44,000
    // strings.
    constexpr std::int64_t roundsPerCheck = 2000;

    std::int64_t parsed = 0;
    std::uint64_t checksum = 0; // wraps freely
    const auto start = Clock::now();
    auto elapsed = Clock::duration{};
    // Runs at least one batch and stops at the first reading of a second or more. The overshoot
    // does no harm, as the rate uses the time really taken.
    do {
        for (std::int64_t round = 0; round < roundsPerCheck; ++round) {
            for (const Sample& sample : samples) {
                const auto date = dateWithFormattedString(sample.text);
                // Checked inside the timed loop, so a parser that gives wrong answers gets status
                // 1 and no speed figure.
                if (date.has_value() != sample.readable) {
                    std::fprintf(stderr, "dateparsing: wrong result for \"%.*s\"\n",
                                 static_cast<int>(sample.text.size()), sample.text.data());
                    return 1;
                }
                // Unsigned addition wraps, where a signed sum could overflow, which is undefined.
                if (date)
                    checksum += static_cast<std::uint64_t>(date->time_since_epoch().count());
            }
        }
        parsed += roundsPerCheck * static_cast<std::int64_t>(std::size(samples));
        elapsed = Clock::now() - start;
    } while (elapsed < std::chrono::seconds(1));

    // The checksum keeps the results live; it is only ever zero if parsing broke.
    if (checksum == 0)
        return 1;
    // For example, 100 batches are 4,400,000 strings; in 1.1 s that prints 4000000.
    const double secondsTaken = std::chrono::duration<double>(elapsed).count();
    std::printf("dateparsing: %lld strings/s\n", static_cast<long long>(parsed / secondsTaken));
    return 0;
}
