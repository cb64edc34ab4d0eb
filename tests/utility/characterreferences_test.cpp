#include "utility/characterreferences.h"

#include <gtest/gtest.h>
