#pragma once

// Inside the platform layer only: addresses as libcurl reads them.

#include <string>

namespace platform {

// The URL libcurl will fetch for `text`, or empty when the text is none;
// with lastSegment, also the last segment of its path, decoded.
std::string parsedUrl(const std::string& text, std::string* lastSegment = nullptr);

// Keeps a suggested name to one harmless path component.
std::string safeFilename(std::string name);

} // namespace platform
