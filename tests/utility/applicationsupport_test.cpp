#include "utility/applicationsupport.h"

#include <gtest/gtest.h>
