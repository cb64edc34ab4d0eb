#include "hostfeedsfixture.h"

#include "host/addfeeddialog.h"
#include "host/subscriptionactions.h"
#include "platform/ui/bundle.h"
#include "shelf/tnshelf.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>

namespace {

const std::string atomDocument = "<feed xmlns='http://www.w3.org/2005/Atom'><title>Atom</title></feed>";

std::string alternate(const std::string& type, const std::string& href, const std::string& title = "")
{
    return "<link rel='alternate' type='" + type + "' href='" + href + "'" +
           (title.empty() ? "" : " title='" + title + "'") + ">";
}

class AddFeedTest : public HostFeedsTest {
protected:
    // Types the address and asks to subscribe; the event loop runs until
    // the dialog has its answer. A dialog that subscribed closes and is
    // deleted while the loop runs.
    void enter(AddFeedDialog& dialog, const std::string& text)
    {
        dialog.addressField()->setText(qs(text));
        dialog.subscribeButton()->click();
        const QPointer<AddFeedDialog> open(&dialog);
        ASSERT_TRUE(waitUntil([&] { return !open || !open->isLooking(); }));
    }

    QString message(const AddFeedDialog& dialog) const { return dialog.messageLabel()->text(); }

    std::uint64_t requests() const { return sandbox.server.statistics().requests; }
};

TEST_F(AddFeedTest, AFeedOrThePagesOnlyFeedIsSubscribed)
{
    const std::string feed = serve("news.rss", rss("News"));
    const std::string atom = serve("atom.xml", atomDocument);
    const std::string page = serve("index.html", pageWith("<link rel='stylesheet' href='site.css'>" +
                                                          alternate("application/atom+xml", "atom.xml")));
    struct Case {
        const char* name;
        std::string typed;
        std::string subscribed;
    };
    const Case cases[] = {
        {"a feed", feed, feed},
        {"a page announcing one feed", page, atom},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddFeedDialog dialog;
        QSignalSpy subscribed(&dialog, &AddFeedDialog::subscribed);
        enter(dialog, c.typed);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << message(dialog).toStdString();
        ASSERT_EQ(subscribed.size(), 1);
        EXPECT_EQ(subscribed[0][0].toString().toStdString(), c.subscribed);
        expected.push_back(c.subscribed);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(storedAddresses(), expected);
    }
}

TEST_F(AddFeedTest, APageAnnouncingSeveralFeedsLetsThePersonPick)
{
    const std::string news = serve("news.rss", rss("News"));
    const std::string comments = serve("comments.atom", atomDocument);
    const std::string page = serve("blog.html", pageWith(alternate("application/rss+xml", "news.rss", "News") +
                                                         alternate("application/atom+xml", "comments.atom")));
    AddFeedDialog dialog;
    enter(dialog, page);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    QListWidget* choices = dialog.choiceList();
    ASSERT_FALSE(choices->isHidden());
    ASSERT_EQ(choices->count(), 2);
    EXPECT_EQ(choices->item(0)->text().toStdString(), "News — " + news);
    EXPECT_EQ(choices->item(1)->text().toStdString(), comments);
    EXPECT_EQ(choices->currentRow(), 0) << "the first is chosen unless the person picks another";
    EXPECT_TRUE(message(dialog).contains("announces 2 feeds")) << message(dialog).toStdString();
    EXPECT_TRUE(storedAddresses().empty());

    choices->setCurrentRow(1);
    dialog.subscribeButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << message(dialog).toStdString();
    EXPECT_EQ(storedAddresses(), std::vector<std::string>{comments});
    EXPECT_EQ(requests(), 1u) << "the choice needs no second fetch";
}

// The dialog says what went wrong, stays open for another try and leaves
// the store as it was.
TEST_F(AddFeedTest, EachFailureIsSaidInTheDialog)
{
    const std::string kept = serve("kept.rss", rss("Kept"));
    subscribe({kept});
    const std::string plain = serve("notes.txt", "Just some notes.\n");
    const std::string noFeeds = serve("about.html", pageWith(alternate("application/feed+json", "feed.json")));
    const std::string announcesKept = serve("home.html", pageWith(alternate("application/rss+xml", "kept.rss")));
    struct Case {
        std::string typed;
        // Every one of these is in the message.
        std::vector<std::string> said;
        // Whether a document was asked for.
        bool fetched;
    };
    const Case cases[] = {
        {"ftp://example.org/feed.xml", {"“ftp://example.org/feed.xml” is not an http or https address."}, false},
        {"not an address", {"“not an address” is not an http or https address."}, false},
        {kept, {"You are already subscribed to " + kept + "."}, false},
        {url("missing.rss"), {"Could not download " + url("missing.rss"), "404"}, true},
        {url("status/500/kept.rss"), {"Could not download", "500"}, true},
        {"http://127.0.0.1:1/feed.xml", {"Could not download http://127.0.0.1:1/feed.xml", "could not be reached"},
         false},
        {plain, {plain + " is neither a feed (RSS, RDF or Atom) nor a web page."}, true},
        {noFeeds, {"The page " + noFeeds + " announces no feed."}, true},
        {announcesKept, {"You are already subscribed to " + kept + ", the feed " + announcesKept + " announces."},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        AddFeedDialog dialog;
        const std::uint64_t before = requests();
        enter(dialog, c.typed);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        for (const std::string& said : c.said)
            EXPECT_TRUE(message(dialog).contains(qs(said))) << message(dialog).toStdString();
        EXPECT_EQ(requests() > before, c.fetched);
        EXPECT_TRUE(dialog.addressField()->isEnabled()) << "open for another try";
        EXPECT_TRUE(dialog.subscribeButton()->isEnabled());
    }
    EXPECT_EQ(storedAddresses(), std::vector<std::string>{kept});
}

TEST_F(AddFeedTest, TheWindowsFileMenuOffersSubscribing)
{
    auto window = makeWindow();
    QMenu* file = window->menuBar()->findChild<QMenu*>("fileMenu");
    ASSERT_TRUE(file);
    QStringList entries;
    for (const QAction* action : file->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(entries, QStringList({"Add Feed…", "Import OPML…", "Export OPML…", "-", "Import Bookmarks…", "-",
                                    "&Quit"}));
    QMenu* feeds = window->menuBar()->findChild<QMenu*>("feedsMenu");
    ASSERT_TRUE(feeds);
    EXPECT_TRUE(feeds->actions().contains(window->refreshAction())) << "Refresh Feeds stays reachable";
    EXPECT_EQ(window->refreshAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    // The dialog opens without holding the window's loop.
    const std::string feed = serve("news.rss", rss("News"));
    window->subscriptionActions().addFeedAction()->trigger();
    AddFeedDialog* dialog = window->subscriptionActions().addFeedDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    enter(*dialog, feed);
    EXPECT_EQ(storedAddresses(), std::vector<std::string>{feed});
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), "Subscribed to " + feed + ".");
    ASSERT_TRUE(waitUntil([&] { return !window->subscriptionActions().addFeedDialog(); })) << "closed once done";
}

// The real feed shelf follows the store file, so what the dialog
// subscribes shows up in it.
TEST_F(AddFeedTest, TheFeedShelfShowsTheNewFeed)
{
    const QString feedShelf = QStringLiteral(BUILD_SHELVES "/RSSShelf.shelf");
    const auto bundle = platform::Bundle::bundleWithPath(feedShelf);
    if (!bundle || !QFileInfo(bundle->executablePath()).isFile())
        GTEST_SKIP() << "the feed shelf is not built";
    auto window = makeWindow();
    window->loadShelves({feedShelf});
    ASSERT_EQ(window->sidePanel()->count(), 1);
    QWidget* page = window->sidePanel()->widget(0);
    const std::string feed = serve("news.rss", rss("News"));
    const auto shown = [&] {
        for (const QAbstractItemView* view : page->findChildren<QAbstractItemView*>()) {
            const QAbstractItemModel* model = view->model();
            for (int row = 0; model && row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, 0);
                for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
                    if (model->data(index, role).toString().contains(qs(feed)))
                        return true;
            }
        }
        return false;
    };
    ASSERT_FALSE(shown());
    AddFeedDialog dialog(window.get());
    enter(dialog, feed);
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << message(dialog).toStdString();
    EXPECT_TRUE(waitUntil(shown, std::chrono::seconds(10))) << "the shelf picked up the store's change";
}

} // namespace
