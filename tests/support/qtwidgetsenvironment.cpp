// One widget application for the whole test program, for programs whose
// tests all need one.
#include "support/qtwidgetsapplication.h"

namespace {

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new QtWidgetsApplicationEnvironment);

} // namespace
