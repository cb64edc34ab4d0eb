#include "jsonobject.h"

#include "utility/dateparsing.h"
#include "utility/utf8.h"

#include <cstdio>

namespace rssctl {

std::string jsonString(std::string_view text)
{
    std::string quoted = "\"";
    // Feeds carry broken bytes at times; the output stays valid JSON.
    const std::string valid = utf8::isValid(text) ? std::string(text) : utf8::sanitized(text);
    for (const char c : valid) {
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        case '\b': quoted += "\\b"; break;
        case '\f': quoted += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[7];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                quoted += escape;
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

void JSONObject::addMember(std::string_view key, std::string_view jsonValue)
{
    if (!_members.empty())
        _members += ", ";
    _members += jsonString(key);
    _members += ": ";
    _members += jsonValue;
}

JSONObject& JSONObject::addString(std::string_view key, const std::optional<std::string>& value)
{
    addMember(key, value ? jsonString(*value) : "null");
    return *this;
}

JSONObject& JSONObject::addDate(std::string_view key, const std::optional<Date>& value)
{
    addMember(key, value ? jsonString(rfc3339String(*value)) : "null");
    return *this;
}

JSONObject& JSONObject::addInteger(std::string_view key, std::int64_t value)
{
    addMember(key, std::to_string(value));
    return *this;
}

JSONObject& JSONObject::addInteger(std::string_view key, const std::optional<std::int64_t>& value)
{
    addMember(key, value ? std::to_string(*value) : "null");
    return *this;
}

JSONObject& JSONObject::addBoolean(std::string_view key, bool value)
{
    addMember(key, value ? "true" : "false");
    return *this;
}

std::string jsonArray(const std::vector<std::string>& elements)
{
    if (elements.empty())
        return "[]\n";
    std::string text = "[\n";
    for (std::size_t i = 0; i < elements.size(); ++i)
        text += "  " + elements[i] + (i + 1 < elements.size() ? ",\n" : "\n");
    return text + "]\n";
}

} // namespace rssctl
