#include "utility/uuid.h"

#include <gtest/gtest.h>
