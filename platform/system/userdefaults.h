#pragma once

#include <QString>

namespace platform {

// A user default (the host's settings) read as a boolean, the way a person
// writes one in the settings file: "yes", "true", "on" or a number other
// than 0 is on; "no", "false", "off", "0", an absent key and anything else
// is off. Case and blanks around the word do not matter.
bool boolForKey(const QString& key);

} // namespace platform
