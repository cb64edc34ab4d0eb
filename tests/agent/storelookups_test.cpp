// How often a run asks the store for a feed by its address.
#include "refreshfixture.h"

#include <QFile>

namespace {

class StoreLookupsTest : public RefreshTest {
protected:
    // The statements of one run of rssd that look a feed up by address.
    int lookupsByAddressDuring(const QStringList& arguments)
    {
        const std::filesystem::path log = folder.path() / "statements.log";
        std::filesystem::remove(log);
        // The preloaded library comes before the sanitizer's runtime.
        const QByteArray asanOptions = qgetenv("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS", asanOptions + (asanOptions.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
        EXPECT_EQ(refresh(arguments, {"LD_PRELOAD=" STATEMENT_LOG_LIBRARY,
                                      "CORVANE_STATEMENT_LOG=" + QString::fromStdString(log.string())}),
                  0);
        qputenv("ASAN_OPTIONS", asanOptions);
        QFile file(QString::fromStdString(log.string()));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "no statement was logged";
        int lookups = 0;
        int statements = 0;
        for (const QByteArray& line : file.readAll().split('\n')) {
            statements += line.isEmpty() ? 0 : 1;
            lookups += line.contains("WHERE feedURL = ?") ? 1 : 0;
        }
        EXPECT_GT(statements, 0);
        return lookups;
    }
};

// New documents, the same documents again, a document that is no feed, a
// failed download and a run of every feed: at most one lookup per feed.
TEST_F(StoreLookupsTest, ARunLooksEachFeedUpByAddressAtMostOnce)
{
    constexpr int feedCount = 5;
    QStringList arguments;
    std::vector<std::string> feedURLs;
    for (int i = 0; i < feedCount - 2; ++i) {
        const std::string name = "feed" + std::to_string(i) + ".xml";
        serve(name, rss("Feed" + std::to_string(i)));
        feedURLs.push_back(server.url("/" + name));
    }
    serve("nofeed.xml", "<html><body>no feed</body></html>");
    feedURLs.push_back(server.url("/nofeed.xml"));
    feedURLs.push_back(server.url("/missing.xml"));
    for (const std::string& feedURL : feedURLs)
        arguments << QString::fromStdString(feedURL);
    subscribe(feedURLs);

    EXPECT_LE(lookupsByAddressDuring(arguments), feedCount);
    EXPECT_LE(lookupsByAddressDuring(arguments), feedCount);
    EXPECT_LE(lookupsByAddressDuring({}), feedCount);
}

} // namespace
