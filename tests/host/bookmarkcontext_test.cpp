#include "host/bookmarkcontext.h"
#include "platform/system/errorpresentation.h"
#include "sharedconstants/tnsharedconstants.h"

#include "support/temporaryfolder.h"

#include <QIcon>
#include <QImage>
#include <QVariant>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>

namespace {

QList<QObject*> children(const QObject* bookmark)
{
    return bookmark->property("children").value<QList<QObject*>>();
}

// The tree as a shelf sees it, through the properties alone:
// "Title<url>" for a bookmark, "Title[children]" for a folder, in index
// order.
std::string outline(const QObject* bookmark)
{
    const QString title = bookmark->property("title").toString();
    std::string text = title.isNull() ? "(null)" : title.toStdString();
    if (!bookmark->property("isFolder").toBool())
        return text + "<" + bookmark->property("urlString").toString().toStdString() + ">";
    text += "[";
    const QList<QObject*> list = children(bookmark);
    for (int index = 0; index < list.size(); ++index) {
        // The list holds the children by index; a shelf sorts by it.
        EXPECT_EQ(list[index]->property("index").toInt(), index);
        text += (index ? ", " : "") + outline(list[index]);
    }
    return text + "]";
}

// The types of the root's children, in order.
std::vector<std::string> topTypes(const BookmarkContext& context)
{
    std::vector<std::string> types;
    for (const QObject* child : children(context.rootBookmark()))
        types.push_back(child->property("type").toString().toStdString());
    return types;
}

class HostBookmarksTest : public ::testing::Test {
protected:
    HostBookmarksTest()
    {
        platform::setErrorPresenter([this](const platform::Error& error) { presented.push_back(error.description); });
    }
    ~HostBookmarksTest() override { platform::setErrorPresenter({}); }

    // The name holds a "%1": messages must name the file as it is.
    std::string write(const std::string& text)
    {
        const std::string path = folder / "bookmarks %1.xbel";
        std::ofstream(path) << text;
        return path;
    }

    std::unique_ptr<BookmarkContext> read(const std::string& text)
    {
        return std::make_unique<BookmarkContext>(QString::fromStdString(write(text)));
    }

    TemporaryFolder folder;
    std::vector<std::string> presented;
};

TEST_F(HostBookmarksTest, NestedFoldersInTheFileOrder)
{
    const std::string path = write(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE xbel PUBLIC "+//IDN python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML"
                      "http://pyxml.sourceforge.net/topics/dtds/xbel.dtd">
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks">
  <title>Mine</title>
  <info><metadata owner="http://freedesktop.org"><bookmark:applications/></metadata></info>
  <bookmark href="https://a.example/"><title>A &amp; B</title><desc>first</desc></bookmark>
  <folder folded="no">
    <title>News</title>
    <bookmark href="https://news.example/1"><title>One</title></bookmark>
    <separator/>
    <folder><title>Deeper</title><bookmark href="https://deep.example/"><title>Deep</title></bookmark></folder>
    <bookmark href="https://news.example/2"/>
  </folder>
  <alias ref="elsewhere"/>
  <folder><title>Empty</title></folder>
</xbel>
)");
    BookmarkContext context(QString::fromStdString(path));
    EXPECT_TRUE(presented.empty());
    EXPECT_EQ(outline(context.rootBookmark()),
              "Mine[A & B<https://a.example/>, News[One<https://news.example/1>, Deeper[Deep<https://deep.example/>], "
              "(null)<https://news.example/2>], Empty[]]");
}

TEST_F(HostBookmarksTest, EveryKindHasItsTypeAndIcon)
{
    const auto context = read(R"XBEL(<xbel>
  <folder toolbar="yes"><title>Bar</title>
    <bookmark href="https://a.example/"><title>Page</title></bookmark>
    <bookmark href="JavaScript:alert(1)"><title>Script</title></bookmark>
    <bookmark href="  javascript:void(0)"><title>Script with blanks</title></bookmark>
    <bookmark href="PLACE:sort=8&amp;maxResults=10"><title>Most visited</title></bookmark>
    <bookmark href="https://search.example/?q=%s"><title>Keyword search</title></bookmark>
  </folder>
  <folder menu="yes"><title>Menu</title>
    <folder><title>Inner</title></folder>
  </folder>
  <bookmark><title>No address</title></bookmark>
  <bookmark href="http://exa mple/%zz|"/>
  <bookmark href="file:///etc/hosts"><title>Local</title></bookmark>
</xbel>)XBEL");
    ASSERT_TRUE(presented.empty()) << presented[0];
    // A shelf holds only the object context; the tree hangs off its QObject.
    platform::ObjectContext* objectContext = context.get();
    QObject* root = dynamic_cast<QObject*>(objectContext)->property("rootBookmark").value<QObject*>();
    ASSERT_EQ(root, context->rootBookmark());
    const auto at = [root](const std::vector<int>& path) {
        const QObject* bookmark = root;
        for (int index : path)
            bookmark = children(bookmark).value(index);
        return bookmark;
    };

    struct Row {
        std::vector<int> path;
        const QString& type;
        bool isFolder;
        QString title;
        QString urlString;
        const char* icon;
    };
    const Row rows[] = {
        {{}, TNBookmarkTypeRoot, true, QString(), QString(), "folder"},
        {{0}, TNBookmarkTypeBookmarkBar, true, "Bar", QString(), "folder"},
        {{0, 0}, TNBookmarkTypeHTML, false, "Page", "https://a.example/", "page"},
        {{0, 1}, TNBookmarkTypeJavaScript, false, "Script", "JavaScript:alert(1)", "script"},
        {{0, 2}, TNBookmarkTypeJavaScript, false, "Script with blanks", "  javascript:void(0)", "script"},
        {{0, 3}, TNBookmarkTypeSmart, false, "Most visited", "PLACE:sort=8&maxResults=10", "search"},
        {{0, 4}, TNBookmarkTypeSmart, false, "Keyword search", "https://search.example/?q=%s", "search"},
        {{1}, TNBookmarkTypeBookmarkMenu, true, "Menu", QString(), "folder"},
        {{1, 0}, TNBookmarkTypeFolder, true, "Inner", QString(), "folder"},
        {{2}, TNBookmarkTypeHTML, false, "No address", QString(), "page"},
        // Kept as written, though it is no address.
        {{3}, TNBookmarkTypeHTML, false, QString(), "http://exa mple/%zz|", "page"},
        {{4}, TNBookmarkTypeHTML, false, "Local", "file:///etc/hosts", "page"},
    };
    std::map<std::string, qint64> iconOfKind;
    std::set<qint64> icons;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type.toStdString() + " " + row.title.toStdString());
        const QObject* bookmark = at(row.path);
        ASSERT_TRUE(bookmark);
        EXPECT_EQ(bookmark->property("type").toString().toStdString(), row.type.toStdString());
        EXPECT_EQ(bookmark->property("isFolder").toBool(), row.isFolder);
        EXPECT_EQ(bookmark->property("title").toString().toStdString(), row.title.toStdString());
        EXPECT_EQ(bookmark->property("title").toString().isNull(), row.title.isNull());
        EXPECT_EQ(bookmark->property("urlString").toString().toStdString(), row.urlString.toStdString());
        EXPECT_EQ(bookmark->property("urlString").toString().isNull(), row.urlString.isNull());
        const QIcon icon = bookmark->property("icon").value<QIcon>();
        ASSERT_FALSE(icon.isNull());
        // One icon per kind, not one per bookmark.
        const auto [kind, added] = iconOfKind.emplace(row.icon, icon.cacheKey());
        EXPECT_EQ(kind->second, icon.cacheKey()) << "an icon of its own";
        if (added)
            icons.insert(icon.cacheKey());
    }
    EXPECT_EQ(icons.size(), 4u) << "the four kinds look alike";
}

TEST_F(HostBookmarksTest, OnlyTheFirstTopLevelFolderMarkedIsTheBarOrTheMenu)
{
    const std::string bar = TNBookmarkTypeBookmarkBar.toStdString();
    const std::string menu = TNBookmarkTypeBookmarkMenu.toStdString();
    const std::string folder = TNBookmarkTypeFolder.toStdString();
    struct Case {
        const char* name;
        const char* folders;
        std::vector<std::string> types;
    };
    for (const Case& row : {
             Case{"one of each", "<folder toolbar='yes'/><folder menu='yes'/><folder/>", {bar, menu, folder}},
             Case{"later ones stay folders", "<folder menu='yes'/><folder toolbar='yes'/><folder menu='yes'/>"
                                             "<folder toolbar='yes'/>",
                  {menu, bar, folder, folder}},
             Case{"marked no", "<folder toolbar='no'/><folder menu='no'/>", {folder, folder}},
             Case{"written otherwise", "<folder toolbar='Yes'/><folder menu=' yes '/>", {bar, menu}},
             Case{"a bookmark is not marked", "<bookmark toolbar='yes' href='https://a.example/'/>"
                                              "<folder toolbar='yes'/>",
                  {TNBookmarkTypeHTML.toStdString(), bar}},
             // The bar, and the menu when no other folder is.
             Case{"both on one", "<folder toolbar='yes' menu='yes'/><folder menu='yes'/>", {bar, menu}},
         }) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(topTypes(*read(std::string("<xbel>") + row.folders + "</xbel>")), row.types);
    }

    // Deeper folders are never the bar or the menu.
    const auto nested = read("<xbel><folder><folder toolbar='yes'/><folder menu='yes'/></folder>"
                             "<folder toolbar='yes'/></xbel>");
    const QList<QObject*> inner = children(children(nested->rootBookmark()).value(0));
    ASSERT_EQ(inner.size(), 2);
    EXPECT_EQ(inner[0]->property("type").toString().toStdString(), folder);
    EXPECT_EQ(inner[1]->property("type").toString().toStdString(), folder);
    EXPECT_EQ(topTypes(*nested), std::vector<std::string>({folder, bar}));
    EXPECT_TRUE(presented.empty());
}

TEST_F(HostBookmarksTest, WithoutThemeIconsTheArtworkIsOurs)
{
    const QString theme = QIcon::themeName();
    const QStringList searchPaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QStringLiteral("corvane-no-such-theme"));
    const auto context = read("<xbel><folder/><bookmark href='https://a.example/'/><bookmark href='javascript:x'/>"
                              "<bookmark href='place:x'/></xbel>");
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(theme);

    const QList<QObject*> list = children(context->rootBookmark());
    ASSERT_EQ(list.size(), 4);
    const char* artwork[] = {"folder", "page", "script", "search"};
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(artwork[index]);
        const QImage drawn = list[index]->property("icon").value<QIcon>().pixmap(32).toImage();
        ASSERT_FALSE(drawn.isNull());
        const QIcon own(QStringLiteral(":/corvane/bookmarks/%1.svg").arg(artwork[index]));
        EXPECT_TRUE(drawn == own.pixmap(32).toImage());
        // Drawn, not an empty square.
        EXPECT_GT(drawn.pixelColor(8, 8).alpha() + drawn.pixelColor(16, 16).alpha(), 0);
    }
}

TEST_F(HostBookmarksTest, ABrokenFileIsPresentedOnceAndKeepsWhatWasReadBeforeTheBreak)
{
    const char* const sample = "<xbel><bookmark href='https://a.example/'><title>A</title></bookmark>"
                               "<folder><title>F</title>"
                               "<bookmark href='https://b.example/'><title>B</title></bookmark>";
    struct Broken {
        const char* name;
        std::optional<std::string> text;
        const char* outline;
        const char* says;
    };
    for (const Broken& broken : {
             Broken{"missing file", std::nullopt, "(null)[]", "cannot be opened"},
             Broken{"empty file", "", "(null)[]", "is empty"},
             Broken{"not XML", "bookmarks, one a line", "(null)[]", "line 1"},
             Broken{"another document", "<opml version='2.0'><body><outline/></body></opml>", "(null)[]", "<opml>"},
             Broken{"cut off after an entry", sample,
                    "(null)[A<https://a.example/>, F[B<https://b.example/>]]", "the bookmarks before it are shown"},
             Broken{"cut off in an entry", std::string(sample) + "<bookmark href='https://c.example/'><title>Cut</ti",
                    "(null)[A<https://a.example/>, F[B<https://b.example/>, (null)<https://c.example/>]]", "line 1"},
             Broken{"not well-formed", "<xbel><title>T</title><folder><title>F</title></xbel><bookmark/>",
                    "T[F[]]", "line 1"},
             Broken{"text after the end", "<xbel><bookmark href='https://a.example/'/></xbel>\ntrailing",
                    "(null)[(null)<https://a.example/>]", "line 2"},
         }) {
        SCOPED_TRACE(broken.name);
        const std::string path = broken.text ? write(*broken.text) : folder / "absent.xbel";
        presented.clear();
        BookmarkContext context(QString::fromStdString(path));
        ASSERT_EQ(presented.size(), 1u);
        EXPECT_NE(presented[0].find("“" + path + "”"), std::string::npos) << presented[0];
        EXPECT_NE(presented[0].find(broken.says), std::string::npos) << presented[0];
        ASSERT_TRUE(context.rootBookmark());
        EXPECT_EQ(context.rootBookmark()->property("type").toString().toStdString(), TNBookmarkTypeRoot.toStdString());
        EXPECT_EQ(outline(context.rootBookmark()), broken.outline);
    }
}

TEST_F(HostBookmarksTest, EntriesNestedTooDeepAreLeftOutWithOneWord)
{
    // Far deeper than any stack would hold, were the file read recursively.
    const int depth = 100'000;
    std::string text = "<xbel><bookmark href='https://before.example/'/>";
    for (int level = 0; level < depth; ++level)
        text += "<folder><bookmark/>";
    for (int level = 0; level < depth; ++level)
        text += "</folder>";
    text += "<bookmark href='https://after.example/'/></xbel>";
    const auto context = read(text);

    ASSERT_EQ(presented.size(), 1u);
    EXPECT_NE(presented[0].find(std::to_string(BookmarkContext::maximumDepth)), std::string::npos) << presented[0];
    const QList<QObject*> top = children(context->rootBookmark());
    ASSERT_EQ(top.size(), 3) << "what follows the deep folder is read";
    EXPECT_EQ(top[0]->property("urlString").toString().toStdString(), "https://before.example/");
    EXPECT_EQ(top[2]->property("urlString").toString().toStdString(), "https://after.example/");
    // Down the chain: each kept folder holds its bookmark and the next
    // folder; the deepest kept one holds nothing, its entries being deeper.
    const QObject* bookmark = top[1];
    int levels = 1;
    for (QList<QObject*> list = children(bookmark); list.size() == 2; list = children(bookmark)) {
        bookmark = list[1];
        ++levels;
    }
    EXPECT_EQ(levels, BookmarkContext::maximumDepth);
    EXPECT_TRUE(children(bookmark).isEmpty());
}

TEST_F(HostBookmarksTest, TheShippedSampleReads)
{
    BookmarkContext context(QStringLiteral(SAMPLE_BOOKMARKS));
    EXPECT_TRUE(presented.empty());
    EXPECT_GE(children(context.rootBookmark()).size(), 2);
}

} // namespace
