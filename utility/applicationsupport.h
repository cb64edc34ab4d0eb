#pragma once

#include <string>
#include <string_view>
#include <system_error>

// The full path of the folder `name` in the user's data folder
// ($XDG_DATA_HOME, by default ~/.local/share), created with mode 0700 when
// missing. The path is answered even when the folder cannot be made; the
// reason then lands in `error` when one is passed.
std::string BKApplicationSupportFolder(std::string_view name, std::error_code* error = nullptr);

// Makes `path` and any missing parents with `mode`; an existing folder is fine.
std::error_code makeFolders(const std::string& path, unsigned mode);
