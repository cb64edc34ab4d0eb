#include "utility/dateparsing.h"

#include <gtest/gtest.h>
