/*
 * Checks that an operand is a plain decimal number and fetches the article stored at that row,
 * presenting an error when there is none.
 */
#include "articlelookup.h"

#include "feedstore/managedobjectcontext.h"
#include "platform/system/errorpresentation.h"

#include <algorithm>
#include <charconv>

namespace rssctl {

bool isArticleID(std::string_view operand)
{
    return !operand.empty() && std::all_of(operand.begin(), operand.end(), [](char c) { return c >= '0' && c <= '9'; });
}

RSSItem* articleWithID(ManagedObjectContext& context, std::string_view id)
{
    std::int64_t row = 0;
    const char* end = id.data() + id.size();
    // from_chars alone would take "-5", and on an empty text it would stop at end having read
    // nothing; isArticleID rules out both.
    const bool number = isArticleID(id) && std::from_chars(id.data(), end, row).ptr == end;
    if (RSSItem* article = number ? context.fetchItemAtRow(row) : nullptr)
        return article;
    platform::presentError({"no article with id " + std::string(id)});
    return nullptr;
}

} // namespace rssctl
