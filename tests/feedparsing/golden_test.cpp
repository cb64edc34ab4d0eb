// Each document in golden/ is merged into a feed of its own, saved and read
// back; what the store then holds is compared, field by field, with the JSON
// file of the same name. A new shape of feed costs two files, no code.
//
// To (re)write the JSON files from what the parser makes now (a new
// document, or a change meant to be), run this test with
// CORVANE_UPDATE_GOLDEN=1, then read the difference before committing it.
#include "feedparsing/rssfeedparser.h"
#include "utility/dateparsing.h"

#include "support/storefixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

QJsonValue text(const std::optional<std::string>& value)
{
    return value ? QJsonValue(QString::fromStdString(*value)) : QJsonValue(QJsonValue::Null);
}

QJsonValue date(const std::optional<Date>& value)
{
    return value ? QJsonValue(QString::fromStdString(rfc3339String(*value))) : QJsonValue(QJsonValue::Null);
}

// The feed's record and its articles' as the store keeps them, articles
// ordered by link and title.
QJsonObject storeRecords(RSSFeed& feed, const SkippedEntries& skipped)
{
    std::vector<RSSItem*> items = feed.items().allObjects();
    std::sort(items.begin(), items.end(), [](const RSSItem* a, const RSSItem* b) {
        return std::tie(a->link(), a->title()) < std::tie(b->link(), b->title());
    });
    QJsonArray articles;
    for (RSSItem* item : items) {
        articles.append(QJsonObject{
            {"title", text(item->title())},
            {"link", text(item->link())},
            {"date", date(item->date())},
            {"author", text(item->author())},
            {"content", text(item->content())},
            {"isRead", item->isRead()},
        });
    }
    const QJsonObject channel{
        {"title", text(feed.title())},
        {"link", text(feed.link())},
        {"pubDate", date(feed.pubDate())},
        {"lastBuildDate", date(feed.lastBuildDate())},
        {"author", text(feed.author())},
        {"content", text(feed.content())},
        {"numberOfUnreadArticles", feed.numberOfUnreadArticles()},
    };
    return QJsonObject{
        {"channel", channel},
        {"articles", articles},
        {"skipped", QJsonObject{{"withoutLink", skipped.withoutLink}, {"withoutTitle", skipped.withoutTitle}}},
    };
}

std::string shown(const QJsonValue& value)
{
    if (value.isUndefined())
        return "(missing)";
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2).toStdString();
}

// One line per field that differs: its path, the expected and the actual
// value.
void collectDifferences(const QJsonValue& expected, const QJsonValue& actual, const std::string& path,
                        std::vector<std::string>& differences)
{
    if (expected.isObject() && actual.isObject()) {
        const QJsonObject e = expected.toObject(), a = actual.toObject();
        QStringList keys = e.keys() + a.keys();
        keys.removeDuplicates();
        for (const QString& key : keys)
            collectDifferences(e.value(key), a.value(key), (path.empty() ? "" : path + ".") + key.toStdString(),
                               differences);
        return;
    }
    if (expected.isArray() && actual.isArray()) {
        const QJsonArray e = expected.toArray(), a = actual.toArray();
        if (e.size() != a.size()) {
            differences.push_back(path + ": expected " + std::to_string(e.size()) + " entries, actual " +
                                  std::to_string(a.size()));
        }
        for (qsizetype i = 0; i < std::min(e.size(), a.size()); ++i)
            collectDifferences(e.at(i), a.at(i), path + "[" + std::to_string(i) + "]", differences);
        return;
    }
    if (expected != actual)
        differences.push_back(path + ": expected " + shown(expected) + ", actual " + shown(actual));
}

std::vector<fs::path> goldenDocuments()
{
    std::vector<fs::path> documents;
    for (const fs::directory_entry& entry : fs::directory_iterator(CORVANE_GOLDEN_FOLDER)) {
        if (entry.path().extension() == ".xml")
            documents.push_back(entry.path());
    }
    std::sort(documents.begin(), documents.end());
    return documents;
}

bool updatingGoldenFiles()
{
    const char* update = std::getenv("CORVANE_UPDATE_GOLDEN");
    return update && std::string(update) == "1";
}

class GoldenFileTest : public StoreTest {
protected:
    // Merges the document into a feed of its own and compares what the
    // store then holds with the JSON beside it (or writes that JSON).
    void check(const fs::path& document)
    {
        ManagedObjectContext& context = *stack.managedObjectContext();
        const std::string address = "https://golden.example/" + document.stem().string();
        context.insertNewFeed()->setFeedURL(address);
        RSSFeedParser parser(platform::XMLDocument::parseFile(document.string()), address);
        ASSERT_NE(parser.parseWithManagedObjectContext(&context), nullptr);
        ASSERT_TRUE(stack.save());

        // What a later process reads from the file.
        RSSPersistentStack later;
        const std::vector<RSSFeed*> stored = later.managedObjectContext()->fetchFeedsWithFeedURL(address);
        ASSERT_EQ(stored.size(), 1u);
        const QJsonObject actual = storeRecords(*stored.front(), parser.skippedEntries());

        fs::path expectedPath = document;
        expectedPath.replace_extension(".json");
        QFile expectedFile(QString::fromStdString(expectedPath.string()));
        if (updatingGoldenFiles()) {
            ASSERT_TRUE(expectedFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) << expectedPath;
            expectedFile.write(QJsonDocument(actual).toJson(QJsonDocument::Indented));
            return;
        }
        ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly)) << expectedPath << " (CORVANE_UPDATE_GOLDEN=1 writes it)";
        QJsonParseError error;
        const QJsonDocument expected = QJsonDocument::fromJson(expectedFile.readAll(), &error);
        ASSERT_TRUE(expected.isObject()) << expectedPath << ": " << error.errorString().toStdString();
        std::vector<std::string> differences;
        collectDifferences(expected.object(), actual, "", differences);
        for (const std::string& difference : differences)
            ADD_FAILURE() << difference;
    }

    RSSPersistentStack stack;
};

TEST_F(GoldenFileTest, EachDocumentLeavesItsExpectedRecords)
{
    const std::vector<fs::path> documents = goldenDocuments();
    ASSERT_FALSE(documents.empty()) << CORVANE_GOLDEN_FOLDER;
    for (const fs::path& document : documents) {
        SCOPED_TRACE(document.filename().string());
        check(document);
    }
}

} // namespace
