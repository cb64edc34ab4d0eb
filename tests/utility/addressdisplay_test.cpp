#include "utility/addressdisplay.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressForDisplay, HidesOnlyThePasswordOfTheUserInformation)
{
    const struct {
        const char* written;
        const char* shown;
    } cases[] = {
        {"https://ann:s3cr3t@a.example/feed", "https://ann:***@a.example/feed"},
        {"http://:s3cr3t@a.example/", "http://:***@a.example/"},
        {"https://ann:p%40ss:w@b.example:8443/f?at=x@y", "https://ann:***@b.example:8443/f?at=x@y"},
        // What no password was written in stays as it is.
        {"https://ann@a.example/feed", "https://ann@a.example/feed"},
        {"https://a.example:8443/f?u=ann:pw@x#y:z@w", "https://a.example:8443/f?u=ann:pw@x#y:z@w"},
        {"https:///feed", "https:///feed"},
        {"not an address", "not an address"},
        {"", ""},
        // Text refused as an address is shown in messages too.
        {"htp://ann:s3cr3t@a.example", "htp://ann:***@a.example"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addressForDisplay(c.written), c.shown) << c.written;
}

} // namespace
