#include "host/bookmarkcontext.h"
#include "platform/errorpresentation.h"

#include "support/temporaryfolder.h"

#include <QIcon>
#include <QVariant>

#include <gtest/gtest.h>

#include <fstream>

namespace {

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
    const QList<QObject*> children = bookmark->property("children").value<QList<QObject*>>();
    for (int index = 0; index < children.size(); ++index) {
        // The list holds the children by index; a shelf sorts by it.
        EXPECT_EQ(children[index]->property("index").toInt(), index);
        text += (index ? ", " : "") + outline(children[index]);
    }
    return text + "]";
}

class HostBookmarksTest : public ::testing::Test {
protected:
    HostBookmarksTest()
    {
        platform::setErrorPresenter([this](const platform::Error& error) { presented.push_back(error.description); });
    }
    ~HostBookmarksTest() override { platform::setErrorPresenter({}); }

    std::string write(const std::string& text)
    {
        const std::string path = folder / "bookmarks.xbel";
        std::ofstream(path) << text;
        return path;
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

TEST_F(HostBookmarksTest, PropertiesOfFoldersAndBookmarks)
{
    BookmarkContext context(QString::fromStdString(
        write("<xbel><folder><title>F</title><bookmark href='https://x.example/'><title>X</title></bookmark>"
              "</folder></xbel>")));
    // A shelf holds only the object context; the tree hangs off its QObject.
    platform::ObjectContext* objectContext = &context;
    auto* root = dynamic_cast<QObject*>(objectContext)->property("rootBookmark").value<QObject*>();
    ASSERT_EQ(root, context.rootBookmark());
    QObject* folder = root->property("children").value<QList<QObject*>>().value(0);
    ASSERT_TRUE(folder);
    QObject* leaf = folder->property("children").value<QList<QObject*>>().value(0);
    ASSERT_TRUE(leaf);

    struct Expected {
        QObject* bookmark;
        const char* type;
        bool isFolder;
        QString urlString;
        QString title;
    };
    for (const Expected& row : {Expected{root, "WebBookmarkTypeList", true, QString(), QString()},
                                Expected{folder, "WebBookmarkTypeList", true, QString(), "F"},
                                Expected{leaf, "WebBookmarkTypeLeaf", false, "https://x.example/", "X"}}) {
        SCOPED_TRACE(row.type + std::string(" ") + row.title.toStdString());
        EXPECT_EQ(row.bookmark->property("type").toString(), row.type);
        EXPECT_EQ(row.bookmark->property("isFolder").toBool(), row.isFolder);
        EXPECT_EQ(row.bookmark->property("urlString").toString(), row.urlString);
        EXPECT_EQ(row.bookmark->property("urlString").toString().isNull(), row.urlString.isNull());
        EXPECT_EQ(row.bookmark->property("title").toString(), row.title);
        EXPECT_EQ(row.bookmark->property("index").toInt(), 0);
        EXPECT_TRUE(row.bookmark->property("icon").canConvert<QIcon>());
    }
}

TEST_F(HostBookmarksTest, AFileThatCannotBeReadIsPresentedOnceAndGivesNoBookmarks)
{
    struct Broken {
        const char* name;
        std::optional<std::string> text;
    };
    for (const Broken& broken : {
             Broken{"missing file", std::nullopt},
             Broken{"empty file", ""},
             Broken{"not well-formed", "<xbel><folder><title>F</title></xbel>"},
             Broken{"cut short", "<xbel><bookmark href='https://a.example/'><title>A</title></bookmark>"},
             Broken{"another document", "<opml version='2.0'><body/></opml>"},
             Broken{"text after the end", "<xbel/>trailing"},
         }) {
        SCOPED_TRACE(broken.name);
        const std::string path = broken.text ? write(*broken.text) : folder / "absent.xbel";
        presented.clear();
        BookmarkContext context(QString::fromStdString(path));
        ASSERT_EQ(presented.size(), 1u);
        EXPECT_NE(presented[0].find(path), std::string::npos) << presented[0];
        ASSERT_TRUE(context.rootBookmark());
        EXPECT_TRUE(context.rootBookmark()->property("isFolder").toBool());
        EXPECT_TRUE(context.rootBookmark()->property("children").value<QList<QObject*>>().isEmpty());
    }
}

TEST_F(HostBookmarksTest, TheShippedSampleReads)
{
    BookmarkContext context(QStringLiteral(SAMPLE_BOOKMARKS));
    EXPECT_TRUE(presented.empty());
    EXPECT_GE(context.rootBookmark()->property("children").value<QList<QObject*>>().size(), 2);
}

} // namespace
