#pragma once

#include <cstdint>
#include <string_view>

class ManagedObjectContext;
class RSSItem;

namespace rssctl {

// Whether the operand is an article id as people type it: digits only (an
// address never is).
bool isArticleID(std::string_view operand);

// The article whose id (the row of the store's item table) the operand
// is, loaded into the context with its feed; nothing, and "no article with
// id N" presented, when there is none.
RSSItem* articleWithID(ManagedObjectContext& context, std::string_view id);

} // namespace rssctl
