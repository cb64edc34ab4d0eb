#include "bookmarkimport/bookmarkformat.h"
#include "bookmarkimport/bookmarkimporter.h"
#include "bookmarkimport/netscapehtmlreader.h"

#include "importfixture.h"

#include <QBuffer>
#include <QImage>

namespace {

using bookmarkimport::BookmarkFormat;
using bookmarkimport::importBookmarks;

class ImportTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = folder / name;
        writeFile(path, text);
        return path;
    }

    // The import of a file that should give no message at all.
    std::string cleanOutline(const std::string& path)
    {
        const bookmarkimport::ImportResult result = importBookmarks(QString::fromStdString(path));
        EXPECT_EQ(result.messages.join('\n').toStdString(), "");
        EXPECT_EQ(result.root.type.toStdString(), TNBookmarkTypeRoot.toStdString());
        return outline(result.root);
    }

    TemporaryFolder folder;
};

TEST(BookmarkFormatTest, TheContentTellsTheFormatNotTheName)
{
    struct Case {
        QByteArray head;
        BookmarkFormat format;
    };
    const QByteArray sqlite("SQLite format 3\0\x10\0", 18);
    for (const Case& row : {
             Case{"<?xml version='1.0'?>\n<!DOCTYPE xbel>\n<xbel version='1.0'/>", BookmarkFormat::Xbel},
             Case{"<?xml version='1.0'?><!-- mine --><xbel/>", BookmarkFormat::Xbel},
             Case{"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>", BookmarkFormat::NetscapeHtml},
             Case{"\xEF\xBB\xBF  <!doctype netscape-bookmark-file-1>", BookmarkFormat::NetscapeHtml},
             Case{"<!DOCTYPE html><html><body><dl>", BookmarkFormat::NetscapeHtml},
             Case{"<META HTTP-EQUIV=\"Content-Type\"><TITLE>Bookmarks</TITLE>", BookmarkFormat::NetscapeHtml},
             Case{"<DL><DT><A HREF='https://a.example/'>A</A></DL>", BookmarkFormat::NetscapeHtml},
             Case{"<!-- exported --><p>see NETSCAPE-Bookmark-file-1", BookmarkFormat::NetscapeHtml},
             Case{"{\n   \"checksum\": \"0\",\n   \"roots\": {", BookmarkFormat::ChromiumJson},
             Case{"\xEF\xBB\xBF{}", BookmarkFormat::ChromiumJson},
             Case{sqlite, BookmarkFormat::FirefoxPlaces},
             Case{"<opml version='2.0'><body/></opml>", BookmarkFormat::Unknown},
             Case{"<XBEL/>", BookmarkFormat::Unknown},
             Case{"bookmarks, one a line", BookmarkFormat::Unknown},
             Case{"[1, 2]", BookmarkFormat::Unknown},
             Case{"SQLite format 2", BookmarkFormat::Unknown},
             Case{"", BookmarkFormat::Unknown},
         }) {
        EXPECT_EQ(bookmarkimport::detectBookmarkFormat(row.head), row.format) << row.head.toStdString();
    }
}

TEST_F(ImportTest, BookmarksHtmlGivesFoldersTheBarIconsAndEachKind)
{
    const std::string icon = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8/"
                             "5+hHgAHggJ/PchI7wAAAABJRU5ErkJggg==";
    const std::string path = write("bookmarks.html", R"H(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file.
     It will be read and overwritten.
     DO NOT EDIT! -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><H3 ADD_DATE="1700000000" LAST_MODIFIED="1700000001" PERSONAL_TOOLBAR_FOLDER="true">Bookmarks bar</H3>
    <DL><p>
        <DT><A HREF="https://a.example/" ADD_DATE="1700000002" ICON=")H" + icon + R"H(">A &amp; B   é</A>
        <DT><H3>Reading</H3>
        <DL><p>
            <DT><A HREF="https://b.example/" ICON="https://b.example/favicon.ico">B</A>
            <DT><H3>Empty</H3>
            <DL><p>
            </DL><p>
        </DL><p>
        <HR>
        <DT><A HREF="javascript:alert(1)">Script</A>
        <DT><A HREF="place:sort=8&amp;maxResults=10">Most visited</A>
        <DT><A HREF="https://search.example/?q=%s" SHORTCUTURL="s">Search</A>
    </DL><p>
    <DT><H3 PERSONAL_TOOLBAR_FOLDER="true">Second bar</H3>
    <DL><p>
    </DL><p>
    <DT><A HREF="https://c.example/">C</A>
    <DD>C's description
</DL><p>
)H");
    EXPECT_EQ(cleanOutline(path),
              "[bar:Bookmarks bar[A & B é<https://a.example/>+icon, Reading[B<https://b.example/>, Empty[]], "
              "js:Script<javascript:alert(1)>, smart:Most visited<place:sort=8&maxResults=10>, "
              "smart:Search<https://search.example/?q=%s>], Second bar[], C<https://c.example/>]");
    const bookmarkimport::ImportResult result = importBookmarks(QString::fromStdString(path));
    EXPECT_EQ(result.root.children[0].children[0].iconUrl.toStdString(), icon);
}

// Markup that trips a reader that splits on '<' and '>' alone.
TEST(BookmarksHtmlMarkupTest, ReadAsBrowsersReadIt)
{
    struct Case {
        const char* name;
        std::string html;
        std::string outline;
    };
    const Case cases[] = {
        {"tags in a comment", "<DL><!-- <DT><A HREF='x'>Gone</A> --><DT><A HREF='https://a.example/'>A</A></DL>",
         "[A<https://a.example/>]"},
        {"tags in a script", "<script>document.write('<DT><A HREF=x>Gone</A>')</script><DL><DT><A HREF=y>Y</A></DL>",
         "[Y<y>]"},
        {"a title never closed", "<TITLE>Bookmarks<DL><DT><A HREF=y>Y</A></DL>", "[Y<y>]"},
        {"'>' inside quotes and bare values",
         "<dl><dt><a icon='' href=\"https://a.example/?a>b\" add_date=1>A &lt;b&gt;</a></dl>",
         "[A <b><https://a.example/?a>b>]"},
        {"'<' as text and markup inside a title",
         "<DL><DT><A HREF=\"https://a.example/\">1 < 2 and <b>bold</b>&nbsp;&eacute;</A></DL>",
         "[1 < 2 and bold é<https://a.example/>]"},
        {"a heading's text ends at the next entry",
         "<DL><DT><H3>Folder<DD>About it<DL><DT><A HREF=y>Y<DT><A HREF=z>Z</DL></DL>", "[Folder[Y<y>, Z<z>]]"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const bookmarkimport::ImportResult result =
            bookmarkimport::readNetscapeHtml(QByteArray::fromStdString(row.html), QStringLiteral("bookmarks.html"));
        EXPECT_EQ(outline(result.root), row.outline);
    }
}

TEST_F(ImportTest, ChromiumBookmarksGiveTheBarAndTheOtherRoots)
{
    const std::string path = write("Bookmarks", R"J({
   "checksum": "0123456789abcdef",
   "roots": {
      "bookmark_bar": {
         "children": [ {
            "date_added": "13300000000000000", "guid": "0b1c", "id": "5", "name": "A",
            "type": "url", "url": "https://a.example/"
         }, {
            "children": [ { "id": "7", "name": "Script", "type": "url", "url": "javascript:void(0)" } ],
            "id": "6", "name": "Tools", "type": "folder"
         } ],
         "date_added": "13300000000000000", "id": "1", "name": "Bookmarks bar", "type": "folder"
      },
      "other": {
         "children": [ { "id": "8", "name": "Other page", "type": "url", "url": "https://o.example/" } ],
         "id": "2", "name": "Other bookmarks", "type": "folder"
      },
      "synced": { "children": [  ], "id": "3", "name": "Mobile bookmarks", "type": "folder" }
   },
   "version": 1
})J");
    EXPECT_EQ(cleanOutline(path), "[bar:Bookmarks bar[A<https://a.example/>, Tools[js:Script<javascript:void(0)>]], "
                                  "Other bookmarks[Other page<https://o.example/>]]");
}

TEST_F(ImportTest, FirefoxPlacesGiveTheToolbarMenuQueriesAndIcons)
{
    const std::string path = folder / "places.sqlite";
    runSql(path, std::string(placesSchema) + R"SQL(
INSERT INTO moz_places (id, url) VALUES (1, 'https://a.example/'), (2, 'place:sort=8&maxResults=10'),
  (3, 'https://tagged.example/'), (4, 'https://m.example/');
INSERT INTO moz_bookmarks (id, type, fk, parent, position, title) VALUES
  (10, 2, NULL, 3, 1, 'Folder'), (11, 1, 1, 3, 0, 'A'), (12, 3, NULL, 3, 2, NULL), (13, 1, 2, 10, 0, 'Most Visited'),
  (14, 2, NULL, 4, 0, 'a tag'), (15, 1, 3, 14, 0, NULL), (16, 1, 4, 2, 0, 'In the menu'), (17, 1, 1, 5, 0, 'A again');
)SQL");
    // The icons database beside it: two sizes for one page.
    QByteArray small, large;
    for (auto [bytes, size] : {std::pair{&small, 16}, std::pair{&large, 32}}) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QBuffer buffer(bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const std::string favicons = folder / "favicons.sqlite";
    runSql(favicons, "CREATE TABLE moz_icons (id INTEGER PRIMARY KEY, icon_url TEXT, width INTEGER, data BLOB);"
                     "CREATE TABLE moz_pages_w_icons (id INTEGER PRIMARY KEY, page_url TEXT);"
                     "CREATE TABLE moz_icons_to_pages (page_id INTEGER, icon_id INTEGER);"
                     "INSERT INTO moz_pages_w_icons VALUES (1, 'https://a.example/'), (2, 'https://elsewhere/');"
                     "INSERT INTO moz_icons_to_pages VALUES (1, 1), (1, 2), (2, 1);"
                     "INSERT INTO moz_icons VALUES (1, 'https://a.example/big.png', 32, x'" +
                         large.toHex().toStdString() + "'), (2, 'https://a.example/small.png', 16, x'" +
                         small.toHex().toStdString() + "');");

    EXPECT_EQ(cleanOutline(path), "[bar:Bookmarks Toolbar[A<https://a.example/>+icon, "
                                  "Folder[smart:Most Visited<place:sort=8&maxResults=10>]], "
                                  "menu:Bookmarks Menu[In the menu<https://m.example/>], "
                                  "Other Bookmarks[A again<https://a.example/>+icon]]");
    const bookmarkimport::ImportResult result = importBookmarks(QString::fromStdString(path));
    EXPECT_EQ(result.root.children[0].children[0].iconUrl.toStdString(),
              "data:image/png;base64," + small.toBase64().toStdString())
        << "the icon nearest 16 pixels";
}

// Profiles older than guids name their top folders in moz_bookmarks_roots.
TEST_F(ImportTest, OlderFirefoxPlacesNameTheirRootsInATable)
{
    const std::string path = folder / "places.sqlite";
    runSql(path, R"SQL(
CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR);
CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER, position INTEGER,
                            title LONGVARCHAR);
CREATE TABLE moz_bookmarks_roots (root_name VARCHAR(16) UNIQUE, folder_id INTEGER);
INSERT INTO moz_bookmarks_roots VALUES ('places', 1), ('menu', 2), ('toolbar', 3), ('tags', 4), ('unfiled', 5);
INSERT INTO moz_places VALUES (1, 'https://a.example/');
INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, ''), (2, 2, NULL, 1, 0, 'Bookmarks Menu'),
  (3, 2, NULL, 1, 1, 'Bookmarks Toolbar'), (4, 2, NULL, 1, 2, 'Tags'), (5, 2, NULL, 1, 3, 'Unsorted Bookmarks'),
  (6, 1, 1, 2, 0, 'A');
)SQL");
    EXPECT_EQ(cleanOutline(path), "[bar:Bookmarks Toolbar[], menu:Bookmarks Menu[A<https://a.example/>]]");
}

// Deeper than the host keeps: cut where the host cuts its own.
TEST_F(ImportTest, EntriesNestedTooDeepAreLeftOutWithOneMessage)
{
    // libxml2 stops at 256 open elements; past the host's cut all the same.
    const int depth = 240;
    std::string html = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL>";
    for (int level = 0; level < depth; ++level)
        html += "<DT><H3>F</H3><DL><DT><A HREF='https://a.example/'>A</A>";
    for (int level = 0; level < depth; ++level)
        html += "</DL>";
    html += "<DT><A HREF='https://after.example/'>After</A></DL>";
    // Qt's JSON parser takes 1024 levels at most.
    std::string json = R"({"roots": {"other": {"type": "folder", "children": [)";
    for (int level = 0; level < 500; ++level)
        json += R"({"type": "folder", "name": "F", "children": [{"type": "url", "name": "A", "url": "https://a.example/"}, )";
    json += R"({"type": "url", "name": "A", "url": "https://a.example/"})";
    for (int level = 0; level < 500; ++level)
        json += "]}";
    json += R"(, {"type": "url", "name": "After", "url": "https://after.example/"}]}}})";

    for (const auto& [name, text] : {std::pair{"bookmarks.html", html}, std::pair{"Bookmarks", json}}) {
        SCOPED_TRACE(name);
        const std::string path = write(name, text);
        const bookmarkimport::ImportResult result = importBookmarks(QString::fromStdString(path));
        ASSERT_EQ(result.messages.size(), 1) << result.messages.join('\n').toStdString();
        EXPECT_TRUE(result.messages[0].contains("nested deeper than 200 levels")) << result.messages[0].toStdString();
        // Down the chain of folders named F, each holding A and the next.
        const auto folderF = [](const bookmarkimport::BookmarkNode& node) -> const bookmarkimport::BookmarkNode* {
            for (const bookmarkimport::BookmarkNode& child : node.children) {
                if (child.isFolder() && child.title == "F")
                    return &child;
            }
            return nullptr;
        };
        const bookmarkimport::BookmarkNode* node = &result.root;
        if (!result.root.children.empty() && !folderF(result.root))
            node = &result.root.children[0];
        int levels = 0;
        for (node = folderF(*node); node; node = folderF(*node))
            ++levels;
        const int topLevel = name == std::string("Bookmarks") ? 1 : 0;
        EXPECT_EQ(levels + topLevel, bookmarkimport::maximumDepth);
        EXPECT_NE(outline(result.root).find("After<https://after.example/>"), std::string::npos)
            << "what follows the deep folders is read";
    }
}

} // namespace
