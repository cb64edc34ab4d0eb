#pragma once

#include <string>
#include <string_view>

// The address with the password of its user information, if any, shown as
// "***": what people see goes to terminals, logs and screen shares. Everything
// else is kept as written, so text that is no address comes back unchanged.
std::string addressForDisplay(std::string_view address);
