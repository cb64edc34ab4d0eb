// Parse-and-merge benchmarks:
//   feedparsing_bench corpus DIR   merges every document of DIR into a fresh
//                                  store and saves, beside its two floors:
//                                  libxml2 alone (xmllint --noout) and a bare
//                                  SQLite loop inserting the same articles.
//   feedparsing_bench large        merging 50 articles into a feed holding
//                                  100,000, against merging into an empty one.
//   feedparsing_bench undated      one document of 8,000 and one of 64,000
//                                  articles without dates, each into an empty
//                                  feed and again into the feed holding them.
#include "feedparsing/rssfeedparser.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/rsspersistentstack.h"
#include "feedstore/sqlite.h"
#include "platform/xml/xmldocument.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// 2 s and 250,000 µs give 2.25.
double seconds(const timeval& t)
{
    return t.tv_sec + t.tv_usec / 1e6;
}

// User and system time of the whole process so far, so callers subtract two readings. Time spent
// waiting for the disk or for other processes does not count.
double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage;
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The process number keeps runs going on at once apart. Anything an earlier process with the same
// number left is deleted first, so the folder starts empty; the caller removes it when done.
std::string temporaryFolder(const char* name)
{
    const auto path = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

// Directory order is unspecified, so the paths are sorted to merge the documents in the same order
// on each run.
std::vector<std::string> documentsIn(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// CPU seconds of `xmllint --noout` over every document: libxml2 alone.
double xmllintSeconds(const std::vector<std::string>& paths)
{
    // execvp wants pointers to non-const characters but does not write through them. They point
    // into the strings of `paths`, and the null pointer ends the list.
    std::vector<char*> arguments{const_cast<char*>("xmllint"), const_cast<char*>("--noout")};
    for (const std::string& path : paths)
        arguments.push_back(const_cast<char*>(path.c_str()));
    arguments.push_back(nullptr);
    const pid_t child = fork();
    // Reached past execvp only if xmllint could not be started; 127 is the shell's status for
    // that. _exit skips the exit handlers and the buffered output copied from the parent.
    if (child == 0) {
        execvp("xmllint", arguments.data());
        _exit(127);
    }
    int status = 0;
    rusage usage;
    // wait4 reports the usage of this one child, where RUSAGE_CHILDREN would add up every child
    // waited for.
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "xmllint failed\n");
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of a bare loop of prepared INSERTs of the store's articles, in
// one transaction into a plain table: no indexes, no triggers. Runs in a child so that holding the
// articles in memory does not count towards the merge's peak.
double bareInsertSeconds(const std::string& storePath)
{
    // Carries one figure back from the child, as the raw bytes of a double.
    int channel[2];
    if (pipe(channel) != 0)
        return 0;
    const pid_t child = fork();
    if (child == 0) {
        struct Row {
            std::optional<std::string> title, link, content, author;
            std::optional<std::int64_t> date, feed;
        };
        // All articles are read into memory before the clock starts, so reading the store is not
        // charged to the inserts. The block closes the store before the second database is opened.
        std::vector<Row> rows;
        std::string error;
        {
            sqlite::Database store = sqlite::Database::open(storePath, error);
            sqlite::Statement select(store, "SELECT title, link, date, content, author, channel FROM item");
            // Row keeps its texts before its integers, so the columns are picked out of order: 0,
            // 1, 3, 4, then 2 for the date and 5 for the feed. Nulls stay empty optionals.
            while (select.step() == sqlite::Statement::Step::Row)
                rows.push_back({select.optionalText(0), select.optionalText(1), select.optionalText(3),
                                select.optionalText(4), select.optionalInteger(2), select.optionalInteger(5)});
        }
        const std::string folder = temporaryFolder("corvane-bare");
        sqlite::Database database = sqlite::Database::open(folder + "/bare.sql", error);
        database.execute("PRAGMA journal_mode = WAL");
        database.execute("PRAGMA synchronous = NORMAL");
        database.execute("CREATE TABLE item (id INTEGER PRIMARY KEY, title TEXT, link TEXT, date INTEGER,"
                         " content TEXT, author TEXT, channel INTEGER, isRead INTEGER)");
        // Started after the table is made, so the figure covers preparing the statement, the
        // inserts and the commit.
        const double start = cpuSeconds();
        sqlite::Statement insert(database, "INSERT INTO item (title, link, date, content, author, channel, isRead)"
                                           " VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0)");
        // Without a surrounding transaction each INSERT would commit by itself, and the floor
        // would measure commits instead of inserts.
        database.execute("BEGIN");
        for (const Row& row : rows) {
            insert.bind(1, row.title);
            insert.bind(2, row.link);
            insert.bind(3, row.date);
            insert.bind(4, row.content);
            insert.bind(5, row.author);
            insert.bind(6, row.feed);
            insert.run();
        }
        database.execute("COMMIT");
        const double elapsed = cpuSeconds() - start;
        std::filesystem::remove_all(folder);
        // _exit runs no destructors, which is why the folder is removed by hand just above.
        _exit(write(channel[1], &elapsed, sizeof elapsed) == sizeof elapsed ? 0 : 1);
    }
    double elapsed = 0;
    if (read(channel[0], &elapsed, sizeof elapsed) != sizeof elapsed)
        elapsed = 0;
    waitpid(child, nullptr, 0);
    close(channel[0]);
    close(channel[1]);
    return elapsed;
}

// Reading and parsing the file happen in here, so corpus charges them to the merge, as xmllint's
// figure includes them too. A file that gives no document still reaches the parser, with no root
// element.
void merge(ManagedObjectContext& context, const std::string& path, const std::string& feedURL)
{
    std::optional<platform::XMLDocument> document = platform::XMLDocument::fromFile(path);
    RSSFeedParser parser(document ? std::optional(document->rootElement()) : std::nullopt, feedURL);
    parser.parseWithManagedObjectContext(&context);
}

// Merges each document into a feed of its own that has the file's path as its address, then
// measures the two floors on the same documents and on the articles that were stored.
int corpus(const std::string& folder)
{
    const std::vector<std::string> paths = documentsIn(folder);
    const std::string dataHome = temporaryFolder("corvane-parse-bench");
    // Set before the stack is made, so that the store is created in the temporary folder and not
    // among the person's own data.
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    std::int64_t articles = 0;
    double merged = 0;
    {
        RSSPersistentStack stack;
        ManagedObjectContext& context = *stack.managedObjectContext();
        // The feeds exist and are saved before the clock starts; only the articles and their final
        // save are timed.
        for (const std::string& path : paths)
            context.insertNewFeed()->setFeedURL(path);
        if (!stack.save())
            return 1;

        const double start = cpuSeconds();
        for (const std::string& path : paths) {
            ManagedObjectContext::ReadingScope scope(context);
            merge(context, path, path);
            context.stageInsertedItems();
        }
        if (!stack.save())
            return 1;
        merged = cpuSeconds() - start;
        // Counted after the clock has stopped, so walking the feeds does not add to the merge.
        for (RSSFeed* feed : context.fetchFeeds())
            articles += static_cast<std::int64_t>(feed->items().count());
    }
    // Linux gives ru_maxrss in KiB, so 65,536 becomes 64.0 MiB. RUSAGE_SELF leaves out child
    // processes, so the floors measured below could not raise it.
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double peakMiB = usage.ru_maxrss / 1024.0;

    const double xmllint = xmllintSeconds(paths);
    // Must come before the data home is deleted, as it reads the articles back from the store
    // there.
    const double bare = bareInsertSeconds(RSSPersistentStack::storePath());
    std::filesystem::remove_all(dataHome);

    std::printf("merged %zu documents, %lld articles: %.3f s CPU, peak memory %.1f MiB (goal: under 64)\n", paths.size(),
                static_cast<long long>(articles), merged, peakMiB);
    std::printf("floors: xmllint --noout %.3f s, bare SQLite inserts %.3f s\n", xmllint, bare);
    // A merge of 3.0 s over floors of 1.0 s and 1.0 s prints 1.50.
    std::printf("merge/(xmllint+bare): %.2f (goal: at most 2.00)\n", merged / (xmllint + bare));
    return 0;
}

// The round is part of each key, so no two rounds share a title or link. Round 12, article 5 is
// dated 2002-01-01T00:15:02Z. The minute is 10 + i, which stays within 10 to 59 only for up to 50
// articles.
std::string document(int round)
{
    std::string text = "<rss version=\"2.0\"><channel><title>Large</title>";
    for (int i = 0; i < 50; ++i) {
        const std::string key = std::to_string(round) + "-" + std::to_string(i);
        text += "<item><title>Round article " + key + "</title><link>https://large.example.org/" + key +
                "</link><pubDate>" + std::to_string(1990 + round % 30) + "-01-01T00:" + std::to_string(10 + i) +
                ":0" + std::to_string(round % 10) + "Z</pubDate><description>" + std::string(1500, 'b') +
                "</description></item>";
    }
    return text + "</channel></rss>";
}

int large()
{
    const std::string dataHome = temporaryFolder("corvane-large-bench");
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* big = context.insertNewFeed();
    big->setFeedURL("https://large.example.org/big");
    RSSFeed* empty = context.insertNewFeed();
    empty->setFeedURL("https://large.example.org/empty");
    if (!stack.save())
        return 1;
    for (int i = 0; i < 100'000; ++i) {
        RSSItem* item = context.insertNewItem();
        item->setTitle("Archived article " + std::to_string(i));
        item->setLink("https://large.example.org/archive/" + std::to_string(i));
        // A minute apart, from second 1,000,000,000 (September 2001) to 1,005,999,940. Documents
        // of rounds 0 to 11 are therefore older than the whole archive, and those of later rounds
        // newer.
        item->setDate(Date(std::chrono::seconds(1'000'000'000LL + i * 60LL)));
        item->setContent(std::string(1500, 'a'));
        big->items().add(item);
        // True at 9,999, 19,999 and so on up to 99,999: ten batches, the last ending exactly with
        // the loop.
        if (i % 10'000 == 9'999)
            context.stageInsertedItems();
    }
    if (!stack.save())
        return 1;

    // Each round merges a fresh document into both feeds, then drops the
    // changes, so both feeds stay as they were; the best of the rounds counts.
    const int rounds = 30;
    // Starts far above any real time, so the first round replaces it.
    double intoBig = 1e9, intoEmpty = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const std::string text = document(round);
        for (RSSFeed* feed : {big, empty}) {
            // Parsed before the clock starts and anew for each feed: unlike corpus, this mode
            // times the merge without the XML parsing.
            auto parsed = platform::XMLDocument::fromMemory(text);
            const double start = cpuSeconds();
            RSSFeedParser(parsed->rootElement(), *feed->feedURL()).parseWithManagedObjectContext(&context);
            context.stageInsertedItems();
            const double elapsed = cpuSeconds() - start;
            (feed == big ? intoBig : intoEmpty) = std::min(feed == big ? intoBig : intoEmpty, elapsed);
        }
    }
    // The stack is still open here; on Linux, deleted files stay usable until they are closed.
    std::filesystem::remove_all(dataHome);
    std::printf("merging 50 articles: into a feed of 100000 %.3f ms, into an empty feed %.3f ms\n", intoBig * 1e3,
                intoEmpty * 1e3);
    std::printf("large/empty: %.2f (goal: at most 2.00)\n", intoBig / intoEmpty);
    return 0;
}

// The text depends on the count alone and has no pubDate, so articles differ by title, link and
// description. Link 7 ends in /7 in both sizes, which is why each size gets its own feed.
std::string undatedDocument(int articles)
{
    std::string text = "<rss version=\"2.0\"><channel><title>Undated</title>";
    for (int i = 0; i < articles; ++i) {
        const std::string key = std::to_string(i);
        text += "<item><title>Undated article " + key + "</title><link>https://undated.example.org/" + key +
                "</link><description>Text " + key + "</description></item>";
    }
    return text + "</channel></rss>";
}

// CPU seconds to merge the document into the feed and stage its articles.
double mergeSeconds(ManagedObjectContext& context, RSSFeed& feed, const std::string& text)
{
    // Parsing stays outside the clock. The reading scope ends before the articles are staged, and
    // both its end and the staging are timed.
    const auto parsed = platform::XMLDocument::fromMemory(text);
    const double start = cpuSeconds();
    {
        ManagedObjectContext::ReadingScope reading(context);
        RSSFeedParser(parsed->rootElement(), *feed.feedURL()).parseWithManagedObjectContext(&context);
    }
    context.stageInsertedItems();
    return cpuSeconds() - start;
}

int undated()
{
    const std::string dataHome = temporaryFolder("corvane-undated-bench");
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    struct Size {
        int articles;
        double intoEmpty = 0;
        double intoHolding = 0;
    };
    // Only the article count is given; both times start at 0.
    Size sizes[] = {{8'000}, {64'000}};
    for (Size& size : sizes) {
        RSSFeed* feed = context.insertNewFeed();
        feed->setFeedURL("https://undated.example.org/" + std::to_string(size.articles));
        if (!stack.save())
            return 1;
        const std::string text = undatedDocument(size.articles);
        size.intoEmpty = mergeSeconds(context, *feed, text);
        // Saved between the two merges, so the second one meets the same articles already stored
        // in the feed.
        if (!stack.save())
            return 1;
        size.intoHolding = mergeSeconds(context, *feed, text);
        std::printf("%d undated articles: into an empty feed %.3f s, into the feed holding them %.3f s\n",
                    size.articles, size.intoEmpty, size.intoHolding);
    }
    std::filesystem::remove_all(dataHome);
    // Time that grows in step with the articles gives about 8, and time that grows with their
    // square about 64, so a goal of 10 tells the two apart.
    std::printf("64000/8000: empty %.2f, holding %.2f (goal: at most 10 each, for 8x the articles)\n",
                sizes[1].intoEmpty / sizes[0].intoEmpty, sizes[1].intoHolding / sizes[0].intoHolding);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // With no argument the mode is empty and ends at the usage text with status 2, as does corpus
    // without a folder. Status 1 from a mode means the store could not be saved.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "corpus" && argc > 2)
        return corpus(argv[2]);
    if (mode == "large")
        return large();
    if (mode == "undated")
        return undated();
    std::fprintf(stderr, "usage: feedparsing_bench corpus DIR | feedparsing_bench large | feedparsing_bench undated\n");
    return 2;
}
