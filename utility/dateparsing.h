#pragma once

#include "utility/date.h"

#include <optional>
#include <string>
#include <string_view>

// The date that a feed document writes (RSS 822 dates, Atom and Dublin Core
// W3C/ISO 8601 dates, and the common ways feeds get them wrong), or nothing
// when the text cannot be read. Never a guess and never a rolled-over date.
std::optional<Date> dateWithFormattedString(std::string_view text);
std::optional<Date> dateWithFormattedString(const std::optional<std::string>& text);
// Both of the above accept a string or a literal; these settle which.
std::optional<Date> dateWithFormattedString(const std::string& text);
std::optional<Date> dateWithFormattedString(const char* text);

// RFC 3339 in UTC, "YYYY-MM-DDTHH:MM:SSZ", with a fraction only when the
// date has one (as many digits as needed, at most six).
std::string rfc3339String(Date date);
