#include "host/bookmarkcontext.h"
#include "host/browsercontroller.h"

#include "support/temporaryfolder.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class HostBrowserControllerTest : public ::testing::Test {
protected:
    HostBrowserControllerTest()
    {
        std::ofstream(folder / "b.xbel") << R"XBEL(<xbel>
  <bookmark href="https://one.example/"><title>One</title></bookmark>
  <folder><title>Folder</title>
    <bookmark href="http://two.example/"><title>Two</title></bookmark>
    <folder><bookmark href="https://three.example/"><title>Three</title></bookmark></folder>
    <bookmark href="ftp://files.example/"><title>Files</title></bookmark>
  </folder>
  <bookmark href="javascript:alert(1)"><title>Script</title></bookmark>
  <bookmark href="file:///etc/passwd"><title>Local</title></bookmark>
</xbel>)XBEL";
        context = std::make_unique<BookmarkContext>(QString::fromStdString(folder / "b.xbel"));
        controller.setOpensBrowser(false);
        QObject::connect(&controller, &HostBrowserController::opened,
                         [this](const QString& how, const QString& title, const QUrl& url) {
                             opened.push_back(how.toStdString() + " " + title.toStdString() + " " +
                                              url.toString().toStdString());
                         });
        QObject::connect(&controller, &HostBrowserController::refused,
                         [this](const QString& message) { refused.push_back(message.toStdString()); });
    }

    QObject* top(int index) const
    {
        return context->rootBookmark()->property("children").value<QList<QObject*>>().value(index);
    }

    TemporaryFolder folder;
    std::unique_ptr<BookmarkContext> context;
    HostBrowserController controller;
    std::vector<std::string> opened;
    std::vector<std::string> refused;
};

TEST_F(HostBrowserControllerTest, EachWayOfOpeningIsListed)
{
    QObject* one = top(0);
    controller.openInNewTabBookmark(one);
    controller.openInNewTabBookmarkSelect(one, false);
    controller.openInNewWindowBookmark(one);
    controller.openInNewBackgroundWindowBookmark(one);
    EXPECT_EQ(opened, std::vector<std::string>({
                          "new tab One https://one.example/",
                          "new tab One https://one.example/",
                          "new window One https://one.example/",
                          "background window One https://one.example/",
                      }));
    EXPECT_TRUE(refused.empty());
}

TEST_F(HostBrowserControllerTest, TabsOpenWhatTheFoldersHoldInTheirOrder)
{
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
    controller.openInNewTabBookmark(top(2));
    controller.openInNewWindowBookmark(top(3));
    controller.openInNewTabBookmark(nullptr);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_NE(refused[0].find("javascript:alert(1)"), std::string::npos) << refused[0];
    EXPECT_NE(refused[1].find("file:///etc/passwd"), std::string::npos) << refused[1];
}

} // namespace
