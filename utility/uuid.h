#pragma once

#include <string>

// A new random (version 4) identifier in its canonical lower-case form,
// safe to use as a file name.
std::string BKCreateUUID();
