// read and unread: mark articles, by id or a feed's all at once, as the
// feed shelf does when a person opens them or marks them.
#include "tools/articlelookup.h"
#include "tools/command.h"
#include "tools/commands.h"
#include "tools/feedaddress.h"
#include "tools/storesession.h"

#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/unreadcount.h"

#include <iostream>
#include <set>

namespace rssctl {

namespace {

int mark(const Invocation& invocation, bool read)
{
    const bool all = invocation.hasOption("--all");
    if (all == !invocation.operands.empty())
        return invocation.usageError();
    std::vector<std::string> ids, addresses;
    for (const std::string& operand : invocation.operands)
        (isArticleID(operand) ? ids : addresses).push_back(operand);
    if (const int status = checkFeedAddresses(addresses); status != Success)
        return status;
    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    bool allFound = true;
    std::vector<RSSItem*> articles;
    std::set<RSSFeed*> feeds;
    for (const std::string& id : ids) {
        if (RSSItem* article = articleWithID(*context, id))
            articles.push_back(article);
        else
            allFound = false;
    }
    // With --all there are no addresses, so every feed.
    if (all || !addresses.empty()) {
        for (RSSFeed* feed : feedsNamedOrAll(*context, addresses, allFound)) {
            feeds.insert(feed);
            const std::vector<RSSItem*> feedArticles = feed->items().allObjects();
            articles.insert(articles.end(), feedArticles.begin(), feedArticles.end());
        }
    }
    std::size_t marked = 0;
    for (RSSItem* article : articles) {
        if (article->isRead() == read)
            continue;
        article->setIsRead(read);
        feeds.insert(article->channel());
        ++marked;
    }
    // Counted, not set: the agent may have stored new articles meanwhile.
    for (RSSFeed* feed : feeds) {
        if (feed)
            updateNumberOfUnreadArticles(*feed);
    }
    if (!saveStore())
        return Failure;
    std::cout << "marked " << counted(marked, "article", "articles") << (read ? " read" : " unread") << std::endl;
    return allFound ? Success : Failure;
}

} // namespace

int runRead(const Invocation& invocation)
{
    return mark(invocation, true);
}

int runUnread(const Invocation& invocation)
{
    return mark(invocation, false);
}

} // namespace rssctl
