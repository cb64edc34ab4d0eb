#pragma once

#include "utility/date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rssctl {

// One JSON object on one line, its keys in the order added. A missing value
// is null; a date is RFC 3339 in UTC; text is kept valid UTF-8.
class JSONObject {
public:
    JSONObject& addString(std::string_view key, const std::optional<std::string>& value);
    JSONObject& addDate(std::string_view key, const std::optional<Date>& value);
    JSONObject& addInteger(std::string_view key, std::int64_t value);
    JSONObject& addInteger(std::string_view key, const std::optional<std::int64_t>& value);
    JSONObject& addBoolean(std::string_view key, bool value);

    std::string text() const { return "{" + _members + "}"; }

private:
    void addMember(std::string_view key, std::string_view jsonValue);

    std::string _members;
};

// The text as a quoted JSON string.
std::string jsonString(std::string_view text);

// A JSON array with one element per line, ending in a newline.
std::string jsonArray(const std::vector<std::string>& elements);

} // namespace rssctl
