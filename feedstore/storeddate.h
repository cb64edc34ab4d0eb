#pragma once

#include "utility/date.h"

#include <cstdint>
#include <optional>

// Dates are kept as whole microseconds since 1970 (UTC), so a date reads
// back exactly as it was written.
inline std::optional<std::int64_t> storedDate(const std::optional<Date>& date)
{
    if (!date)
        return std::nullopt;
    return date->time_since_epoch().count();
}

inline std::optional<Date> dateFromStore(const std::optional<std::int64_t>& value)
{
    if (!value)
        return std::nullopt;
    return Date(std::chrono::microseconds(*value));
}
