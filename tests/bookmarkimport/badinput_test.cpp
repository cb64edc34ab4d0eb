/*
 * Runs bookmark files that are cut short, mislabelled, laid out differently or held by another
 * process through the importer, and checks them all in one loop. A table row says how to make the
 * file, whether a helper process holds it, and which message and tree to expect. The order in the
 * loop matters: the file is made, then locked if the row asks for it, then its state is recorded,
 * and only then is it imported, with the lock still held.
 */
#include "bookmarkimport/bookmarkimporter.h"

#include "importfixture.h"

#include <QProcess>

#include <functional>

namespace {

// The first cut case ends this text just before the title of the second link, found by searching
// for B and its closing tag. If an edit removed that mark, find would give npos and substr would
// keep the whole sample, so nothing would be cut.
const std::string sampleHtml = R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<DL><p>
    <DT><H3 PERSONAL_TOOLBAR_FOLDER="true">Bar</H3>
    <DL><p>
        <DT><A HREF="https://a.example/">A</A>
        <DT><A HREF="https://b.example/">B</A>
    </DL><p>
</DL><p>
)";

// Holds the same two links as the HTML sample, but the bar has another name, so the two need
// different outlines. The quoted B is the mark where the cut JSON case ends, in the middle of the
// second entry. The empty "other" root does not show up in the expected outline.
const std::string sampleJson = R"({ "roots": {
  "bookmark_bar": { "name": "Bookmarks bar", "type": "folder", "children": [
    { "name": "A", "type": "url", "url": "https://a.example/" },
    { "name": "B", "type": "url", "url": "https://b.example/" } ] },
  "other": { "name": "Other bookmarks", "type": "folder", "children": [] } }, "version": 1 })";

// Enough bookmarks to fill a good many pages of the database.
std::string manyPlaces()
{
    std::string sql = placesSchema;
    // A page and its bookmark share an id: at 7 both get 107, and the bookmark gets position 7
    // under parent 3, the toolbar. The padding gives the file its bulk, over 120,000 bytes in
    // titles alone.
    for (int at = 0; at < 400; ++at) {
        const std::string n = std::to_string(at);
        sql += "INSERT INTO moz_places (id, url) VALUES (" + std::to_string(100 + at) + ", 'https://" + n +
               ".example/');INSERT INTO moz_bookmarks (id, type, fk, parent, position, title) VALUES (" +
               std::to_string(100 + at) + ", 1, " + std::to_string(100 + at) + ", 3, " + n + ", 'Page " + n + " " +
               std::string(300, 'x') + "');";
    }
    return sql;
}

// A running browser stand-in that holds the database until it goes.
class Locker {
public:
    // Blocks until the helper has printed a whole line, has ended, or has been silent for 30
    // seconds. None of these throws, so the caller has to check locked() before relying on the
    // lock.
    Locker(const std::string& path, const char* mode)
    {
        _process.start(QStringLiteral(PLACES_LOCKER), {QString::fromStdString(path), QString::fromLatin1(mode)});
        // Bounds a lost helper, not a slow one.
        while (_process.waitForReadyRead(30000) && !_process.canReadLine()) {
        }
        // A helper that never started or died early leaves no such line, and the comparison then
        // gives false.
        _locked = _process.readLine().trimmed() == "locked";
    }
    // The end of its standard input is the only signal the helper gets to let go. Waiting for its
    // exit keeps the database from being held while the next case runs.
    ~Locker()
    {
        _process.closeWriteChannel();
        _process.waitForFinished(30000);
    }
    bool locked() const { return _locked; }
    // Reading empties the buffer, so a second call returns only what arrived since the first.
    QString errors() { return QString::fromUtf8(_process.readAllStandardError()); }

private:
    QProcess _process;
    bool _locked = false;
};

// One row of the table. The file name may contradict what make writes, which is how the
// mislabelled cases are built; a null lock means no helper is started.
struct Broken {
    const char* name;
    const char* fileName;
    std::function<void(const std::string& path)> make;
    // Held like a running browser holds it while the file is read.
    const char* lock;
    // In the one message.
    const char* says;
    // What is imported; a trailing "…" makes it the beginning only.
    std::string outline;
};

TEST(BadInputTest, EachGivesOneMessageNamingTheFileKeepsWhatItCanAndLeavesTheFileAlone)
{
    // The returned function runs later, in the loop, so it holds its own copy of the contents
    // instead of a reference to this parameter.
    const auto text = [](std::string contents) {
        return [contents](const std::string& path) { writeFile(path, contents); };
    };
    const auto sql = [](std::string statements) {
        return [statements](const std::string& path) { runSql(path, statements); };
    };
    const std::string sampleOutline = "[bar:Bookmarks bar[A<https://a.example/>, B<https://b.example/>]]";
    const std::string placesOutline = "[bar:Bookmarks Toolbar[A<https://a.example/>, Folder[B<https://b.example/>]], "
                                      "menu:Bookmarks Menu[B in the menu<https://b.example/>]]";
    // The counts in the messages follow from the markup. In the second row three DL are opened and
    // two closed, and neither link A nor heading Sub is closed, which gives 1 DL, 1 H3 and 1 A.
    // Repeated findings are folded into one message: the two separators are reported once, with
    // "(2 times)".
    const Broken cases[] = {
        {"HTML cut off", "bookmarks.html", text(sampleHtml.substr(0, sampleHtml.find("B</A>"))), nullptr,
         "leaves 2 <DL>, 1 <A> unclosed", "[bar:Bar[A<https://a.example/>, <https://b.example/>]]"},
        {"HTML with tags left open", "bookmarks.html",
         text("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Bar</H3><DL>"
              "<DT><A HREF=\"https://a.example/\">A<DT><A HREF=\"https://b.example/\">B</A>"
              "<DT><H3>Sub<DL><DT><A HREF=\"https://c.example/\">C</A></DL></DL>"),
         nullptr, "leaves 1 <DL>, 1 <H3>, 1 <A> unclosed",
         "[bar:Bar[A<https://a.example/>, B<https://b.example/>, Sub[C<https://c.example/>]]]"},
        {"JSON cut off", "Bookmarks", text(sampleJson.substr(0, sampleJson.find("\"B\""))), nullptr,
         "cannot be read past byte", "[bar:Bookmarks bar[A<https://a.example/>]]"},
        {"JSON with keys not known", "Bookmarks",
         text(R"({ "roots": {
  "bookmark_bar": { "type": "folder", "children": [
    { "name": "A", "type": "url", "url": "https://a.example/" }, { "type": "separator" }, { "type": "separator" },
    { "name": "C", "type": "url", "url": "https://c.example/", "shiny_new_key": [1, 2] } ] },
  "workspaces": { "name": "Work", "type": "folder", "children": [
    { "name": "W", "type": "url", "url": "https://w.example/" } ] },
  "sync_transaction_version": "7", "mystery": 42 }, "extra": true })"),
         nullptr, "entries of type “separator” (left out) (2 times); a root “mystery” (left out); a root “workspaces”",
         "[bar:Bookmarks bar[A<https://a.example/>, C<https://c.example/>], Work[W<https://w.example/>]]"},
        {"JSON without roots", "Bookmarks", text(R"({ "bookmarks": [] })"), nullptr, "has no “roots”", "[]"},
        {"JSON named as HTML", "bookmarks.html", text(sampleJson), nullptr,
         "is named as bookmarks HTML but holds Chromium bookmarks JSON", sampleOutline},
        {"HTML named as JSON", "bookmarks.json", text(sampleHtml), nullptr,
         "is named as Chromium bookmarks JSON but holds bookmarks HTML",
         "[bar:Bar[A<https://a.example/>, B<https://b.example/>]]"},
        {"places.sqlite cut off", "places.sqlite",
         [](const std::string& path) {
             runSql(path, manyPlaces());
             // The cut comes after the database is complete, so the beginning of the file still
             // describes pages that are no longer there.
             std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
         },
         nullptr, "is damaged", "[bar:Bookmarks Toolbar[Page 0 x…"},
        {"places.sqlite of a newer layout", "places.sqlite",
         sql(R"SQL(
CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER, title TEXT,
                            guid TEXT, moved_to_the_future INTEGER);
CREATE TABLE moz_places_v2 (id INTEGER PRIMARY KEY, url TEXT);
INSERT INTO moz_bookmarks (id, type, fk, parent, title, guid) VALUES (1, 2, NULL, 0, '', 'root________'),
  (2, 2, NULL, 1, 'menu', 'menu________'), (3, 2, NULL, 1, 'toolbar', 'toolbar_____'),
  (10, 1, 1, 3, 'A', 'a'), (11, 2, NULL, 3, 'Folder', 'f'), (12, 1, 2, 11, 'B', 'b');
)SQL"),
         nullptr, "lacks moz_bookmarks.position, moz_places.url",
         "[bar:Bookmarks Toolbar[A<>, Folder[B<>]], menu:Bookmarks Menu[]]"},
        {"places.sqlite without bookmarks", "places.sqlite",
         sql("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT);"), nullptr,
         "holds no Firefox bookmarks", "[]"},
        {"places.sqlite in a write of a running browser", "places.sqlite", sql(std::string(placesSchema) + placesBookmarks),
         "rollback", "is in use", placesOutline},
        {"places.sqlite held by a running browser", "places.sqlite",
         sql("PRAGMA journal_mode = WAL;" + std::string(placesSchema) + placesBookmarks), "wal", "is in use",
         "[bar:Bookmarks Toolbar[A<https://a.example/>, Folder[B<https://b.example/>], "
         "Added while running<https://while-running.example/>], menu:Bookmarks Menu[B in the menu<https://b.example/>]]"},
        {"no database, though named places.sqlite", "places.sqlite", text("SQLite format 2\nnothing here"), nullptr,
         "is of no kind known here", "[]"},
    };
    for (const Broken& broken : cases) {
        SCOPED_TRACE(broken.name);
        // A new folder for each case keeps side files, such as a write-ahead log, from reaching
        // the next one.
        TemporaryFolder folder;
        const std::string path = folder / broken.fileName;
        broken.make(path);
        // A fatal assertion inside a helper function returns from that function only, so the test
        // has to stop itself here.
        if (HasFatalFailure())
            return;
        // Declared after the folder and so destroyed before it: the helper has been waited for by
        // the time the folder object goes.
        std::optional<Locker> locker;
        if (broken.lock) {
            locker.emplace(path, broken.lock);
            ASSERT_TRUE(locker->locked()) << locker->errors().toStdString();
        }
        // Taken after locking, because the helper may write to the database itself; only changes
        // made during the import should count.
        const FileState before = fileState(path);

        const bookmarkimport::ImportResult result = bookmarkimport::importBookmarks(QString::fromStdString(path));
        EXPECT_TRUE(fileState(path) == before) << "the file was changed";
        // Fatal, since the lines below index the first message.
        ASSERT_EQ(result.messages.size(), 1) << result.messages.join('\n').toStdString();
        const std::string message = result.messages[0].toStdString();
        EXPECT_NE(message.find("“" + path + "”"), std::string::npos) << message;
        EXPECT_NE(message.find(broken.says), std::string::npos) << message;
        const std::string imported = outline(result.root);
        if (broken.outline.ends_with("…")) {
            // The ellipsis takes three bytes in UTF-8, so its length is measured and not assumed
            // to be 1.
            const std::string start = broken.outline.substr(0, broken.outline.size() - std::string("…").size());
            EXPECT_EQ(imported.substr(0, start.size()), start);
            // The matching start shows that something was rescued; fewer than the 400 inserted
            // shows that the cut really cost bookmarks.
            EXPECT_LT(result.root.bookmarkCount(), 400);
        } else {
            EXPECT_EQ(imported, broken.outline);
        }
    }
}

} // namespace
