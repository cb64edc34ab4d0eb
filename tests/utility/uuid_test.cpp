/*
 * Draws a thousand identifiers and checks the layout of each and that none repeats.
 */
#include "utility/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(CreateUUID, GivesNewVersionFourIdentifiersFitForFileNames)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string uuid = BKCreateUUID();
        // Has to end the test on failure, because the indexing below reaches position 23.
        ASSERT_EQ(uuid.size(), 36u) << uuid;
        for (std::size_t pos : {8u, 13u, 18u, 23u})
            EXPECT_EQ(uuid[pos], '-') << uuid;
        EXPECT_EQ(uuid[14], '4') << uuid;
        // The variant bits 10 leave only 8, 9, a or b for this digit.
        EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
        EXPECT_EQ(uuid.find_first_not_of("0123456789abcdef-"), std::string::npos) << uuid;
        EXPECT_TRUE(seen.insert(uuid).second) << "repeated: " << uuid;
    }
}

} // namespace
