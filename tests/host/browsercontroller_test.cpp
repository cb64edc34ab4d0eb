/*
 * Checks which bookmarks the browser controller opens and which it turns down, with the opening of
 * a browser switched off. The fixture writes a small XBEL file, loads it through a BookmarkContext
 * and turns the controller's two signals into two lists of strings. The tests pick bookmarks by
 * their position at the top level, hand them to the controller and compare the lists, so
 * reordering the XBEL text changes what each index means.
 */
#include "host/bookmarkcontext.h"
#include "host/browsercontroller.h"

#include "support/temporaryfolder.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

namespace {

class HostBrowserControllerTest : public ::testing::Test {
protected:
    HostBrowserControllerTest()
    {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the context reads it.
        std::ofstream(folder / "b.xbel") << R"XBEL(<xbel>
  <bookmark href="https://one.example/"><title>One</title></bookmark>
  <folder><title>Folder</title>
    <bookmark href="http://two.example/"><title>Two</title></bookmark>
    <folder><bookmark href="https://three.example/"><title>Three</title></bookmark></folder>
    <bookmark href="ftp://files.example/"><title>Files</title></bookmark>
  </folder>
  <bookmark href="javascript:alert(1)"><title>Script</title></bookmark>
  <bookmark href="file:///etc/passwd"><title>Local</title></bookmark>
  <bookmark href="place:sort=8"><title>Most visited</title></bookmark>
  <bookmark href="https://search.example/?q=%s"><title>Search</title></bookmark>
</xbel>)XBEL";
        // Built here and not as a plain member, which would be constructed before the file exists.
        context = std::make_unique<BookmarkContext>(QString::fromStdString(folder / "b.xbel"));
        controller.setOpensBrowser(false);
        // A connection without a receiver object calls the lambda directly, so an entry is in the
        // list as soon as the signal is emitted.
        QObject::connect(&controller, &HostBrowserController::opened,
                         [this](const QString& how, const QString& title, const QUrl& url) {
                             opened.push_back(how.toStdString() + " " + title.toStdString() + " " +
                                              url.toString().toStdString());
                         });
        QObject::connect(&controller, &HostBrowserController::refused,
                         [this](const QString& message) { refused.push_back(message.toStdString()); });
    }

    // An index past the end gives a null pointer, since QList::value() falls back to a default
    // value.
    QObject* top(int index) const
    {
        return context->rootBookmark()->property("children").value<QList<QObject*>>().value(index);
    }

    // Declared first, so it is destroyed last, after the context that was loaded from it.
    TemporaryFolder folder;
    std::unique_ptr<BookmarkContext> context;
    HostBrowserController controller;
    std::vector<std::string> opened;
    std::vector<std::string> refused;
};

TEST_F(HostBrowserControllerTest, EachWayOfOpeningIsListedAsAsked)
{
    struct Way {
        std::function<void(QObject*)> open;
        const char* how;
    };
    for (const Way& way : {
             Way{[this](QObject* b) { controller.openInNewTabBookmark(b); }, "new tab"},
             Way{[this](QObject* b) { controller.openInNewTabBookmarkSelect(b, true); }, "new tab"},
             Way{[this](QObject* b) { controller.openInNewTabBookmarkSelect(b, false); }, "background tab"},
             Way{[this](QObject* b) { controller.openInNewWindowBookmark(b); }, "new window"},
             Way{[this](QObject* b) { controller.openInNewBackgroundWindowBookmark(b); }, "background window"},
             Way{[this](QObject* b) { controller.openInTabsBookmarks({b}); }, "tabs"},
         }) {
        SCOPED_TRACE(way.how);
        // Without this the second way would be compared with two entries.
        opened.clear();
        way.open(top(0));
        EXPECT_EQ(opened, std::vector<std::string>({std::string(way.how) + " One https://one.example/"}));
    }
    // Not cleared between the ways, so this one check covers them all.
    EXPECT_TRUE(refused.empty());
}

TEST_F(HostBrowserControllerTest, TabsOpenWhatTheFoldersHoldInTheirOrder)
{
    // The folder comes first and is walked in depth: Two, then Three from the untitled inner
    // folder, and One last.
    controller.openInTabsBookmarks({top(1), top(0)});
    EXPECT_EQ(opened, std::vector<std::string>({
                          "tabs Two http://two.example/",
                          "tabs Three https://three.example/",
                          "tabs One https://one.example/",
                      }));
    EXPECT_EQ(refused.size(), 1u) << "the ftp bookmark in the folder";
}

TEST_F(HostBrowserControllerTest, OnlyWebPagesOpen)
{
    controller.openInNewTabBookmark(top(1)); // a folder: not one page
    controller.openInNewTabBookmark(nullptr);
    // A folder and a null pointer are passed over silently, unlike the addresses below, which each
    // give a message.
    EXPECT_TRUE(refused.empty());
    // Scripts, local files, a browser's queries and searches waiting for
    // their term: each turned down with its address.
    for (int index : {2, 3, 4, 5})
        controller.openInNewTabBookmarkSelect(top(index), false);
    EXPECT_TRUE(opened.empty());
    // Four messages, and below one match for each address: no refusal is doubled or lacks its
    // address.
    ASSERT_EQ(refused.size(), 4u);
    for (const char* address : {"javascript:alert(1)", "file:///etc/passwd", "place:sort=8", "?q=%s"})
        EXPECT_EQ(std::count_if(refused.begin(), refused.end(),
                                [&](const std::string& message) { return message.find(address) != std::string::npos; }),
                  1)
            << address;
}

} // namespace
