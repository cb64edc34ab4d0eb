// Inserting N articles into one feed and saving, through the feed store and
// through a bare loop of prepared INSERTs into the same layout, in one run.
#include "feedstore/managedobjectmodel.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/rsspersistentstack.h"
#include "feedstore/sqlite.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Article {
    std::string title, link, content, author;
    std::int64_t date;
};

// The articles depend only on their index, so both ways of storing get the same rows. Dates are in
// microseconds and lie one second apart: article 2 is 2'000'000 after article 0. Authors repeat
// after 17 articles.
std::vector<Article> makeArticles(int count)
{
    std::vector<Article> articles;
    articles.reserve(count);
    const std::string body(600, 'x');
    for (int i = 0; i < count; ++i) {
        const std::string key = std::to_string(i);
        articles.push_back({"Article number " + key + " about something newsworthy",
                            "https://news.example.org/2026/12/16/article-" + key + ".html", "<p>" + body + key + "</p>",
                            "Reporter " + std::to_string(i % 17), 1'765'000'000'000'000 + i * 1'000'000LL});
    }
    return articles;
}

// CPU time of the whole process, all threads together; time spent waiting for the disk does not
// count.
double cpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Times the creation and filling of the items together with the save that writes them. The folder
// is emptied first, so no round meets the rows of an earlier one.
double throughStore(const std::string& dataHome, const std::vector<Article>& articles)
{
    std::filesystem::remove_all(dataHome);
    // Set before the stack is constructed, so that the new data folder is already in place for
    // whatever the stack looks up.
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* feed = context.insertNewFeed();
    feed->setFeedURL("https://news.example.org/feed.xml");
    if (!stack.save())
        std::exit(1);

    // The clock starts only once the feed is saved, which leaves opening the store and writing the
    // feed out of the result.
    const double start = cpuSeconds();
    for (const Article& article : articles) {
        RSSItem* item = context.insertNewItem();
        item->setTitle(article.title);
        item->setLink(article.link);
        item->setDate(Date(std::chrono::microseconds(article.date)));
        item->setContent(article.content);
        item->setAuthor(article.author);
        feed->items().add(item);
    }
    if (!stack.save())
        std::exit(1);
    // The difference is taken before the stack is destroyed, so closing the store is not counted.
    return cpuSeconds() - start;
}

// The yardstick: the same articles written with one prepared statement in one transaction, and no
// objects in between.
double throughBareSQLite(const std::string& folder, const std::vector<Article>& articles)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string error;
    sqlite::Database database = sqlite::Database::open(folder + "/bare.sql", error);
    // The journal mode has to be set outside a transaction, hence before BEGIN. With WAL, NORMAL
    // leaves out the sync at each commit.
    database.execute("PRAGMA journal_mode = WAL");
    database.execute("PRAGMA synchronous = NORMAL");
    for (const char* statement : ManagedObjectModel().schemaStatements())
        database.execute(statement);
    // This is the first row of a new database, so it gets rowid 1, the number bound below as the
    // channel of every item.
    database.execute("INSERT INTO feed (feedURL) VALUES ('https://news.example.org/feed.xml')");

    const double start = cpuSeconds();
    sqlite::Statement insert(database, "INSERT INTO item (title, link, date, content, author, channel, isRead)"
                                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    // Without an explicit transaction SQLite would commit after each INSERT, and the loop would
    // mostly measure commits.
    database.execute("BEGIN");
    for (const Article& article : articles) {
        insert.bind(1, std::string_view(article.title));
        insert.bind(2, std::string_view(article.link));
        insert.bind(3, article.date);
        insert.bind(4, std::string_view(article.content));
        insert.bind(5, std::string_view(article.author));
        insert.bind(6, std::int64_t{1});
        insert.bind(7, std::int64_t{0});
        if (!insert.run())
            std::exit(1);
    }
    // The commit belongs to the timed part, as the save does in throughStore.
    if (!database.execute("COMMIT"))
        std::exit(1);
    return cpuSeconds() - start;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100'000;
    // The process id keeps benchmarks that run at the same time out of each other's folders.
    const std::string folder = (std::filesystem::temp_directory_path() / ("corvane-store-bench-" + std::to_string(getpid()))).string();
    const std::vector<Article> articles = makeArticles(count);

    // The best of three runs each, taken alternately, damps the noise of a shared machine.
    double store = 1e9, bare = 1e9;
    for (int round = 0; round < 3; ++round) {
        bare = std::min(bare, throughBareSQLite(folder + "/bare", articles));
        store = std::min(store, throughStore(folder + "/store", articles));
    }
    std::filesystem::remove_all(folder);

    std::printf("store save: %d articles in %.3f s CPU (%.0f articles/s)\n", count, store, count / store);
    std::printf("bare SQLite: %d articles in %.3f s CPU (%.0f articles/s)\n", count, bare, count / bare);
    // With 0.6 s for the store and 0.4 s for the bare loop this prints 1.50. The goal is only
    // printed: the exit status stays 0 either way.
    std::printf("store/bare: %.2f (goal: at most 1.50)\n", store / bare);
    return 0;
}
