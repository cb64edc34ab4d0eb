#include "utility/characterset.h"

#include <gtest/gtest.h>
