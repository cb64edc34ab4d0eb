// Arbitrary bytes through both feed parsers: once into a detached record and
// once into a store (kept in memory) that has a feed for the address. The
// store must stay sound and the parsers must neither crash nor leak.
#include "feedparsing/rssfeedparser.h"
#include "feedstore/managedobjectcontext.h"
#include "feedstore/managedobjectmodel.h"
#include "feedstore/persistentstorecoordinator.h"
#include "feedstore/rssfeed.h"
#include "platform/xml/xmldocument.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

constexpr const char* address = "https://fuzz.example/feed";

struct Store {
    Store()
        : coordinator(model)
    {
        platform::Error error;
        if (!coordinator.addPersistentStore(":memory:", error))
            std::abort();
        context.setPersistentStoreCoordinator(&coordinator);
        context.insertNewFeed()->setFeedURL(address);
        if (!context.save(error))
            std::abort();
    }

    ManagedObjectModel model;
    PersistentStoreCoordinator coordinator;
    ManagedObjectContext context;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<platform::XMLDocument> document =
        platform::XMLDocument::fromMemory(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::optional<platform::XMLNode> root = document ? std::optional(document->rootElement()) : std::nullopt;

    RSSFeedParser detached(root, address);
    detached.parseWithManagedObjectContext(nullptr);
    (void)detached.title();

    // One store for many documents, as the agent keeps one for a run; made
    // anew now and then so that it does not grow without end.
    static std::unique_ptr<Store> store;
    static unsigned documents = 0;
    if (documents++ % 1000 == 0)
        store = std::make_unique<Store>();
    RSSFeedParser stored(root, address);
    if (RSSFeed* feed = stored.parseWithManagedObjectContext(&store->context)) {
        if (feed->numberOfUnreadArticles() != feed->items().countOfUnread())
            std::abort();
    }
    store->context.stageInsertedItems();
    platform::Error error;
    if (!store->context.save(error))
        std::abort();
    return 0;
}
