/*
 * Checks bookmark files from the host's side: what BookmarkContext shows for a file, and what
 * importing into the host's own XBEL file does to it. Trees from either side are turned into
 * BookmarkNode and compared as outline text, so the host and the importer can be held to the same
 * expectation. The fixture collects the errors the host presents, while the import functions
 * return their messages directly. Files that serve only as sources are compared before and after
 * to show that reading leaves them alone.
 */
#include "bookmarkimport/bookmarkimporter.h"
#include "bookmarkimport/hostimport.h"
#include "bookmarkimport/xbelreader.h"
#include "bookmarkimport/xbelwriter.h"
#include "host/bookmarkcontext.h"
#include "platform/system/errorpresentation.h"

#include "importfixture.h"

#include <QBuffer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QVariant>

namespace {

using bookmarkimport::BookmarkNode;

// The host's tree as the importers' outline: what the shelves see, through
// the properties alone.
BookmarkNode asNode(const QObject* bookmark)
{
    // Copies the tree by value, so the result outlives the host's objects. An object without
    // children yields an empty list, which ends the recursion. The icon is not copied, so an
    // outline made from this never contains "+icon".
    BookmarkNode node;
    node.type = bookmark->property("type").toString();
    node.title = bookmark->property("title").toString();
    node.url = bookmark->property("urlString").toString();
    for (const QObject* child : bookmark->property("children").value<QList<QObject*>>())
        node.children.push_back(asNode(child));
    return node;
}

class HostFileTest : public ::testing::Test {
protected:
    HostFileTest()
    {
        // The presenter holds a pointer to this fixture, so the destructor has to take it out
        // again; otherwise a later error would be written into a destroyed object.
        platform::setErrorPresenter([this](const platform::Error& error) { presented.push_back(error.description); });
    }
    ~HostFileTest() override { platform::setErrorPresenter({}); }

    // Writing the same name again replaces the contents, which lets the loops below start each
    // case from a fresh host.xbel.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = folder / name;
        writeFile(path, text);
        return path;
    }

    TemporaryFolder folder;
    // Grows for the whole of a test and is not cleared between contexts, so a count of 1 also says
    // that everything before it was silent.
    std::vector<std::string> presented;
};

// Makes a real 16 by 16 image of one colour, so that a test can recognise the icon by looking at a
// single pixel.
QString pngDataUrl(Qt::GlobalColor color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open for writing before the image is saved into it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

TEST_F(HostFileTest, WhatTheWriterWritesTheHostAndTheImporterReadAlike)
{
    using namespace bookmarkimport;
    BookmarkNode root = folderNode(TNBookmarkTypeRoot, QString());
    // The title holds characters that are special in XML, and the first link has an ampersand in
    // its address, so missing escaping would break the document or alter the text.
    BookmarkNode bar = folderNode(TNBookmarkTypeBookmarkBar, QStringLiteral("Bar <&> \"quoted\""));
    bar.children.push_back(bookmarkNode(QStringLiteral("Red"), QStringLiteral("https://a.example/?a=1&b=2"),
                                        pngDataUrl(Qt::red)));
    bar.children.push_back(bookmarkNode(QStringLiteral("Script"), QStringLiteral("javascript:alert('x')")));
    bar.children.push_back(bookmarkNode(QStringLiteral("Query"), QStringLiteral("place:sort=8")));
    // Characters XML cannot hold are left out; others, emoji too, stay.
    bar.children.push_back(bookmarkNode(QString::fromUtf8("Bell\x07 and \xF0\x9F\x94\x96 mark"),
                                        QStringLiteral("https://b.example/")));
    // An entry with neither title nor address must survive the round trip too, and not be dropped
    // or merged.
    bar.children.push_back(bookmarkNode(QString(), QString()));
    root.children.push_back(std::move(bar));
    BookmarkNode menu = folderNode(TNBookmarkTypeBookmarkMenu, QStringLiteral("Menu"));
    // As deep as kept.
    BookmarkNode* deepest = &menu;
    // The menu itself is level 1. With a maximumDepth of 200 the loop adds folders titled 2 to
    // 200, and deepest ends at the last level that is kept.
    for (int level = 2; level <= maximumDepth; ++level) {
        deepest->children.push_back(folderNode(TNBookmarkTypeFolder, QString::number(level)));
        // The address is taken after the push, because adding to a list may move its elements.
        deepest = &deepest->children.back();
    }
    // One level past the limit. The writer still writes it, and it is the reader that drops it and
    // reports it.
    deepest->children.push_back(folderNode(TNBookmarkTypeFolder, QStringLiteral("too deep")));
    // deepest is used again after this move. It points into a child list further down and not at
    // menu itself, which is why it can still reach the node inside root.
    root.children.push_back(std::move(menu));
    root.children.push_back(folderNode(TNBookmarkTypeFolder, QStringLiteral("Plain")));

    const std::string path = folder / "written.xbel";
    writeFile(path, xbelDocument(root).toStdString());
    BookmarkContext context(QString::fromStdString(path));
    // Exactly one message: the folder too deep is reported, while the dropped control character is
    // not.
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_NE(presented[0].find("nested deeper than 200 levels"), std::string::npos) << presented[0];

    // Written as given, less what is too deep to keep.
    deepest->children.clear();
    // Index 3 is the Bell entry, after Red, Script and Query. The tree is changed here to match
    // what a reader should find, since the file has already been written.
    root.children[0].children[3].title = QString::fromUtf8("Bell and \xF0\x9F\x94\x96 mark");
    std::string expected = outline(root);
    // The host tells no icon of its own by its outline.
    expected.replace(expected.find("+icon"), 5, "");
    EXPECT_EQ(outline(asNode(context.rootBookmark())), expected);
    const QList<QObject*> barEntries =
        context.rootBookmark()->property("children").value<QList<QObject*>>()[0]->property("children").value<
            QList<QObject*>>();
    // Sampling the middle of the image avoids whatever scaling may do at the edges.
    const QImage red = barEntries[0]->property("icon").value<QIcon>().pixmap(16).toImage();
    EXPECT_EQ(red.pixelColor(8, 8), QColor(Qt::red)) << "the bookmark's own icon";
    // Icons that share their data have equal cache keys, so differing keys show that Script was
    // not handed Red's icon.
    EXPECT_NE(barEntries[1]->property("icon").value<QIcon>().cacheKey(),
              barEntries[0]->property("icon").value<QIcon>().cacheKey());

    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reads the same file through the importer. Unlike the host's tree, this one keeps the icon
    // address, so it is compared with the unaltered outline, "+icon" included.
    const ImportResult again = readXbel(file, file.fileName());
    EXPECT_EQ(again.messages.size(), 1);
    EXPECT_EQ(outline(again.root), outline(root));
}

TEST_F(HostFileTest, ShelfhostReadsEveryFormatInMemoryAndLeavesTheFileAlone)
{
    const std::string html = write("exported.html", R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<DL><p><DT><H3 PERSONAL_TOOLBAR_FOLDER="true">Bar</H3><DL><p><DT><A HREF="https://a.example/">A</A></DL><p></DL><p>)");
    const std::string json = write("Bookmarks", R"({"roots": {"bookmark_bar": {"name": "Bar", "type": "folder",
        "children": [{"name": "A", "type": "url", "url": "https://a.example/"}]}}})");
    const std::string places = folder / "places.sqlite";
    // The insert into moz_places names no columns, so it depends on placesSchema giving that table
    // exactly four. Parent 3 is the toolbar again.
    runSql(places, std::string(placesSchema) + "INSERT INTO moz_places VALUES (1, 'https://a.example/', NULL, NULL);"
                                               "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title) "
                                               "VALUES (10, 1, 1, 3, 0, 'A');");
    // HTML and JSON describe the same tree and must come out the same. The places file also shows
    // an empty menu folder, which comes from the schema's own rows.
    for (const auto& [path, expected] : {
             std::pair{html, "[bar:Bar[A<https://a.example/>]]"},
             std::pair{json, "[bar:Bar[A<https://a.example/>]]"},
             std::pair{places, "[bar:Bookmarks Toolbar[A<https://a.example/>], menu:Bookmarks Menu[]]"},
         }) {
        SCOPED_TRACE(path);
        const FileState before = fileState(path);
        BookmarkContext context(QString::fromStdString(path));
        // The streamed text is evaluated only when the check fails, and then the list has a first
        // element to show.
        EXPECT_TRUE(presented.empty()) << presented[0];
        EXPECT_EQ(outline(asNode(context.rootBookmark())), expected);
        EXPECT_TRUE(fileState(path) == before);
    }
    // A broken one: the importer's message, once, with what could be read.
    const std::string cut = write("cut.html", "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF='https://a.example/'>A");
    BookmarkContext context(QString::fromStdString(cut));
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_NE(presented[0].find("“" + cut + "” leaves 1 <DL>, 1 <A> unclosed"), std::string::npos) << presented[0];
    EXPECT_EQ(outline(asNode(context.rootBookmark())), "[A<https://a.example/>]");
}

TEST_F(HostFileTest, ImportingAddsOneFolderAndKeepsWhatTheHostFileHeld)
{
    const std::string source = write("bookmarks.html", R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<DL><p><DT><H3 PERSONAL_TOOLBAR_FOLDER="true">Their bar</H3><DL><p><DT><A HREF="https://a.example/">A</A></DL><p>
<DT><A HREF="https://b.example/">B</A></DL><p>)");
    const FileState sourceBefore = fileState(source);
    // The comment, the description and the separator do not appear in an outline, so they are
    // looked for in the raw text after the import. A host file rebuilt from the tree alone would
    // lose them.
    const std::string host = write("host.xbel", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE xbel>
<!-- kept as it is -->
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks">
  <folder toolbar="yes"><title>My bar</title>
    <bookmark href="https://mine.example/"><title>Mine</title><desc>my own words</desc></bookmark>
    <separator/>
  </folder>
</xbel>
)");
    const QString hostPath = QString::fromStdString(host);

    // The same source is imported twice. Without a name the folder is called after the file, with
    // one after that name, and the second import adds its own folder and does not replace the
    // first.
    EXPECT_EQ(bookmarkimport::importBookmarksIntoHostFile(QString::fromStdString(source), hostPath), QStringList());
    EXPECT_EQ(bookmarkimport::importBookmarksIntoHostFile(QString::fromStdString(source), hostPath,
                                                          QStringLiteral("Firefox")),
              QStringList());
    EXPECT_TRUE(fileState(source) == sourceBefore);
    const std::string written = fileContents(host);
    for (const char* kept : {"<!-- kept as it is -->", "<desc>my own words</desc>", "<separator/>"})
        EXPECT_NE(written.find(kept), std::string::npos) << kept << "\n" << written;
    // Created after both imports, so it reads the file as they left it.
    BookmarkContext context(hostPath);
    EXPECT_TRUE(presented.empty()) << presented[0];
    // Their bar is a folder here: the host has its own.
    EXPECT_EQ(outline(asNode(context.rootBookmark())),
              "[bar:My bar[Mine<https://mine.example/>], "
              "Imported from bookmarks.html[Their bar[A<https://a.example/>], B<https://b.example/>], "
              "Imported from Firefox[Their bar[A<https://a.example/>], B<https://b.example/>]]");

    // No host file yet: one is made, in a folder made for it.
    const QString fresh = QString::fromStdString(folder / "new/Corvane/bookmarks.xbel");
    EXPECT_EQ(bookmarkimport::importBookmarksIntoHostFile(QString::fromStdString(source), fresh, QStringLiteral("Chromium")),
              QStringList());
    // The temporary context lives until the end of the whole statement, long enough for asNode to
    // copy the tree out of it.
    EXPECT_EQ(outline(asNode(BookmarkContext(fresh).rootBookmark())),
              "[Imported from Chromium[Their bar[A<https://a.example/>], B<https://b.example/>]]");
}

TEST_F(HostFileTest, ABrokenHostFileOrSourceChangesNothing)
{
    const std::string source = write("bookmarks.html", "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT>"
                                                       "<A HREF='https://a.example/'>A</A></DL>");
    struct Case {
        const char* name;
        std::string host;
        std::string source;
        const char* says;
    };
    // The first two rows break the host file and the third the source. Each must be refused with a
    // single message before anything is written, and the host file's state must stay the same.
    for (const Case& row : {
             Case{"host file cut off", "<xbel><folder><title>Mine</title>", source, "nothing is imported into it"},
             Case{"host file of another kind", "<opml/>", source, "is no XBEL document"},
             Case{"source without bookmarks", "<xbel/>", write("empty.json", "{\"roots\": {}}"),
                  "no bookmarks were found in it"},
         }) {
        SCOPED_TRACE(row.name);
        const std::string host = write("host.xbel", row.host);
        const FileState before = fileState(host);
        const QStringList messages =
            bookmarkimport::importBookmarksIntoHostFile(QString::fromStdString(row.source), QString::fromStdString(host));
        ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
        EXPECT_NE(messages[0].toStdString().find(row.says), std::string::npos) << messages[0].toStdString();
        EXPECT_TRUE(fileState(host) == before);
    }
}

// Whether the host file took the import, also when the source was read in
// part; the caller shows the file again only then.
TEST_F(HostFileTest, TheCallerLearnsWhetherTheHostFileTookTheImport)
{
    const std::string good = write("good.html", "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT>"
                                                "<A HREF='https://a.example/'>A</A></DL>");
    const std::string cut = write("cut.html", "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF='https://a.example/'>A");
    const std::string empty = write("empty.json", "{\"roots\": {}}");
    // The number of messages does not tell whether the file was written: one message comes with
    // true for a source read in part and with false for an empty one. That is why the flag exists.
    struct Case {
        const char* name;
        std::string source;
        std::string host;
        bool written;
        int messages;
    };
    for (const Case& row : {
             Case{"all of it", good, "<xbel/>", true, 0},
             Case{"read in part", cut, "<xbel/>", true, 1},
             Case{"nothing in the source", empty, "<xbel/>", false, 1},
             Case{"host file broken", good, "<xbel>", false, 1},
         }) {
        SCOPED_TRACE(row.name);
        const std::string host = write("host.xbel", row.host);
        // Starts as the opposite of what is expected, so a call that never sets the flag fails the
        // check in either direction.
        bool written = !row.written;
        // The name is passed only because the flag comes after it in the parameter list.
        const QStringList messages = bookmarkimport::importBookmarksIntoHostFile(
            QString::fromStdString(row.source), QString::fromStdString(host), QString(), &written);
        EXPECT_EQ(written, row.written);
        EXPECT_EQ(messages.size(), row.messages) << messages.join('\n').toStdString();
    }
}

// Read to be shown, the host's own file is XBEL whatever it holds, and a
// break keeps what is shown; read to be imported, the same file is told
// apart from the formats known.
TEST_F(HostFileTest, ReadToBeShownOrImportedTheWordsFitTheUse)
{
    const std::string notXml = write("notes.xbel", "bookmarks, one a line");
    // The bookmark stands before the folder that is never closed, so there is something to keep
    // when reading breaks off.
    const std::string cut = write("cut.xbel", "<xbel><bookmark href='https://a.example/'/><folder>");
    struct Case {
        std::string path;
        const char* shown;
        const char* imported;
    };
    for (const Case& row : {Case{notXml, "cannot be read past line 1", "is of no kind known here"},
                            Case{cut, "the bookmarks before it are shown", "the bookmarks before it are imported"}}) {
        SCOPED_TRACE(row.path);
        const QString path = QString::fromStdString(row.path);
        // Both functions read the same path and give one message each. The wording may differ, but
        // the trees must not, which the last check of the loop compares.
        const bookmarkimport::ImportResult shown = bookmarkimport::readBookmarksToShow(path);
        const bookmarkimport::ImportResult imported = bookmarkimport::importBookmarks(path);
        ASSERT_EQ(shown.messages.size(), 1);
        ASSERT_EQ(imported.messages.size(), 1);
        EXPECT_TRUE(shown.messages[0].contains(QString::fromUtf8(row.shown))) << shown.messages[0].toStdString();
        EXPECT_TRUE(imported.messages[0].contains(QString::fromUtf8(row.imported))) << imported.messages[0].toStdString();
        EXPECT_EQ(outline(shown.root), outline(imported.root));
    }
}

} // namespace
