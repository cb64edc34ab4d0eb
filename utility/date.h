#pragma once

#include <chrono>

// An instant, kept to the microsecond: the precision the feed store keeps,
// so a date read back from the store equals the date that was parsed.
using Date = std::chrono::sys_time<std::chrono::microseconds>;
