#include "dateparsing.h"

std::optional<Date> dateWithFormattedString(std::string_view)
{
    return std::nullopt;
}

std::optional<Date> dateWithFormattedString(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    return dateWithFormattedString(std::string_view(*text));
}

std::string rfc3339String(Date)
{
    return {};
}
