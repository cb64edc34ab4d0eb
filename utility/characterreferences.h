#pragma once

#include <string>
#include <string_view>

// The text with its numeric and named (HTML) character references replaced
// by the characters they denote. Always valid UTF-8.
std::string stringByReplacingCharacterReferences(std::string_view text);
