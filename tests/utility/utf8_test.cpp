#include "utility/utf8.h"

#include <gtest/gtest.h>
