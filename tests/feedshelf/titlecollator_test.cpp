#include "feedshelf/titlecollator.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The tests run in the C locale, as many a minimal system does.
TEST(TitleCollatorTest, TitlesSortAsPeopleReadThemCaseAccentsAndNumbersAside)
{
    const QCollator collator = titleCollator();
    QStringList titles{"site 10", "Zoe", "Site 2", "Émile", "eve", "site 1"};
    std::sort(titles.begin(), titles.end(), collator);
    EXPECT_EQ(titles, (QStringList{"Émile", "eve", "site 1", "Site 2", "site 10", "Zoe"}));
}

} // namespace
