/*
 * Gives the shelf tests a store to fill, a loaded shelf to act on and a recorder in the place of
 * the host's browser. A test seeds its feeds and calls loadShelf, which finds the views by object
 * name and sets the pointers that the row, selection and model helpers use, so those need it to
 * have succeeded. Some helpers set a view's state directly, others send mouse and menu events, and
 * the InFile queries ask the store file instead of the shelf. Seeding may also happen while the
 * shelf is open, to see it follow the file.
 */
#pragma once

#include "platform/ui/bundle.h"
#include "shelf/tnshelf.h"
#include "shelf/tnshelfplugin.h"
#include "support/qtapplication.h"
#include "support/qtwidgetsapplication.h"
#include "support/storefixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPluginLoader>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

// Failures show Qt's strings as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The host's side, as far as the feed shelf uses it: what it was asked to open.
class RecordingBrowserController : public TNBrowserController {
public:
    // Holds copies of the bookmark's properties, so the record stays valid after the bookmark is
    // gone.
    struct Opened {
        QString urlString;
        QString title;
    };

    void openInNewTabBookmark(QObject* bookmark) override
    {
        opened.push_back({bookmark->property("urlString").toString(), bookmark->property("title").toString()});
    }
    void openInNewTabBookmarkSelect(QObject* bookmark, bool select) override
    {
        // A selected tab still adds an entry, so the length of the list counts the calls.
        openedBehind.push_back(select ? QString() : bookmark->property("urlString").toString());
    }
    // These ways of opening are just counted, so a test can show with otherCalls at 0 that none of
    // them was used.
    void openInNewWindowBookmark(QObject*) override { ++otherCalls; }
    void openInNewBackgroundWindowBookmark(QObject*) override { ++otherCalls; }
    void openInTabsBookmarks(const QList<QObject*>&) override { ++otherCalls; }

    std::vector<Opened> opened;
    // Opened in a tab that was not selected (empty: one that was).
    std::vector<QString> openedBehind;
    int otherCalls = 0;
};

// Tests fill this by position, so the order of the members matters: a title and a date alone make
// an unread article with no content or author.
struct SeedItem {
    std::string title;
    std::int64_t date;
    bool isRead = false;
    std::string content = {};
    std::string author = {};
};

// The real plug-in bundle from the build tree, loaded as the host loads it,
// over a store seeded beforehand through the feed store.
class FeedShelfTest : public StoreTest {
protected:
    // The host's settings, in the test's folder.
    FeedShelfTest()
    {
        // A QSettings made without arguments takes its file from these two names, and setPath does
        // not affect objects that exist already, so this is done in the constructor, before a
        // shelf is loaded.
        QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
        QCoreApplication::setApplicationName(QStringLiteral("feedshelf-test"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder / "config"));
    }

    // Stores a feed with its articles; each article's link is its title's address.
    static void seed(const std::string& feedURL, const std::string& title, const std::vector<SeedItem>& items)
    {
        // The stack lives for this one call, so two calls open and save the store separately.
        RSSPersistentStack stack;
        ManagedObjectContext& context = *stack.managedObjectContext();
        RSSFeed* feed = context.insertNewFeed();
        feed->setFeedURL(feedURL);
        feed->setTitle(title);
        for (const SeedItem& seedItem : items) {
            RSSItem* item = context.insertNewItem();
            item->setTitle(seedItem.title);
            item->setLink(linkOf(seedItem.title));
            item->setDate(at(seedItem.date));
            item->setIsRead(seedItem.isRead);
            // Empty content or an empty author is left unset and not stored as empty text.
            if (!seedItem.content.empty())
                item->setContent(seedItem.content);
            if (!seedItem.author.empty())
                item->setAuthor(seedItem.author);
            feed->items().add(item);
        }
        // Counted after the loop, once the items and their read state are in place: three items of
        // which one is read give 2.
        feed->setNumberOfUnreadArticles(feed->items().countOfUnread());
        ASSERT_TRUE(stack.save());
    }

    static std::string linkOf(const std::string& title) { return "https://example.org/" + title; }

    // Takes the shelf from bundle to window in the host's order. A failed assertion returns from
    // this function alone, so the caller carries on unless it is SetUp or checks for the failure.
    void loadShelf()
    {
        platform::Error error;
        std::unique_ptr<platform::Bundle> bundle = platform::Bundle::bundleWithPath(CORVANE_FEED_SHELF, &error);
        ASSERT_TRUE(bundle) << error.description;
        // The loader may go out of scope at the end: destroying a QPluginLoader does not unload
        // the library unless unload was called, so the shelf's code stays in memory.
        QPluginLoader loader(bundle->executablePath());
        // The cast gives null both when the library did not load and when its root object is of
        // another type.
        auto* plugin = qobject_cast<TNShelfPlugin*>(loader.instance());
        ASSERT_TRUE(plugin) << loader.errorString().toStdString();
        // The class name has to be read here, before the bundle is moved into the shelf below.
        shelf.reset(plugin->createShelf(bundle->infoDictionary().value("NSPrincipalClass").toString()));
        ASSERT_TRUE(shelf);
        ASSERT_EQ(shelf->initWithBundle(std::move(bundle)), shelf.get());
        shelf->setBrowserController(&browser);
        shelf->loadMainNib();
        shelf->didLoad();
        // The plug-in opens one store a process: one test a process, as ctest runs them.
        auto* context = static_cast<ManagedObjectContext*>(shelf->managedObjectContext());
        ASSERT_TRUE(context && context->persistentStoreCoordinator());
        // Ties the shelf to the test's own file, so that the file queries look at what this shelf
        // saves.
        ASSERT_EQ(context->persistentStoreCoordinator()->storePath(), storePath());
        // Ownership of the main view passes to the fixture.
        view.reset(shelf->mainView());
        ASSERT_TRUE(view);
        // A fixed size and a shown window give the rows real rectangles, at which the clicks are
        // aimed.
        view->resize(400, 800);
        view->show();

        // findChild gives null for a name it does not find, so the five pointers are checked
        // together before a test uses them.
        feedView = view->findChild<QTreeView*>("_feedView");
        articleView = view->findChild<QTreeView*>("_articleView");
        searchField = view->findChild<QLineEdit*>("_searchField");
        markAllReadButton = view->findChild<QPushButton*>("_markAllReadButton");
        previewText = view->findChild<QTextBrowser*>("_previewText");
        ASSERT_TRUE(feedView && articleView && searchField && markAllReadButton && previewText);
        ASSERT_TRUE(feedView->model() && articleView->model());
    }

    // Lets the host go and makes the shelf again, as a new run of the host does.
    void reloadShelf()
    {
        // The view pointers dangle from here until loadShelf looks them up again, so a test must
        // not keep a view, model or splitter across this call. The settings and the record in
        // browser live on.
        view.reset();
        shelf.reset();
        loadShelf();
    }

    QAbstractItemModel* feeds() const { return feedView->model(); }
    QAbstractItemModel* articles() const { return articleView->model(); }

    static QString cell(const QAbstractItemModel* model, int row, int column = 0)
    {
        return model->data(model->index(row, column)).toString();
    }
    static bool isBold(const QAbstractItemModel* model, int row)
    {
        return model->data(model->index(row, 0), Qt::FontRole).value<QFont>().bold();
    }
    static std::vector<std::string> titles(const QAbstractItemModel* model)
    {
        std::vector<std::string> all;
        for (int row = 0; row < model->rowCount(); ++row)
            all.push_back(cell(model, row).toStdString());
        return all;
    }

    // Gives the first row with this title, or -1 when there is none. Feeds with equal titles
    // cannot be told apart this way.
    int feedRow(const QString& title) const
    {
        for (int row = 0; row < feeds()->rowCount(); ++row) {
            if (cell(feeds(), row) == title)
                return row;
        }
        return -1;
    }
    int articleRow(const QString& title) const
    {
        for (int row = 0; row < articles()->rowCount(); ++row) {
            if (cell(articles(), row) == title)
                return row;
        }
        return -1;
    }

    void selectFeed(const QString& title)
    {
        const int row = feedRow(title);
        ASSERT_GE(row, 0) << title.toStdString();
        feedView->setCurrentIndex(feeds()->index(row, 0));
    }
    void selectArticle(const QString& title)
    {
        const int row = articleRow(title);
        ASSERT_GE(row, 0) << title.toStdString();
        // Sets the index in code, without the mouse events that click sends. An article selected
        // this way is still unread right afterwards, as the preview link test expects, whereas a
        // clicked one becomes read.
        articleView->setCurrentIndex(articles()->index(row, 0));
    }

    // A person's click on a row's title.
    static void click(QTreeView* list, int row)
    {
        // Stops a -1 from feedRow or articleRow, for which there is no row to click.
        ASSERT_GE(row, 0);
        // visualRect is in viewport coordinates, so the click is sent to the viewport and not to
        // the list itself.
        const QPoint centre = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    }

    // The menu that a secondary click on the row brings up.
    static QMenu* contextMenu(QTreeView* list, int row)
    {
        const QPoint point = list->visualRect(list->model()->index(row, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, list->viewport()->mapToGlobal(point));
        // sendEvent returns once the view has handled the event, so the menu must be shown without
        // blocking to be the active popup on the next line. The result is null when no menu came
        // up.
        QApplication::sendEvent(list->viewport(), &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    static QAction* menuAction(const QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            // The match is exact, so the text needs the ellipsis character where the menu has one.
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // Chooses the item of the row's context menu, as a person does.
    static void choose(QTreeView* list, int row, const QString& text)
    {
        QMenu* menu = contextMenu(list, row);
        ASSERT_TRUE(menu) << "a context menu came up";
        QAction* action = menuAction(menu, text);
        ASSERT_TRUE(action) << text.toStdString();
        // Triggering a disabled action does nothing, which would otherwise show up later as a
        // puzzling failure.
        ASSERT_TRUE(action->isEnabled()) << text.toStdString();
        action->trigger();
        // Triggering in code leaves the menu open, and an open popup would take the next mouse
        // events.
        menu->close();
    }

    // The question the shelf asks, shown among the windows.
    static QMessageBox* shownMessageBox()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Hidden boxes are passed over, since a box that was closed may still exist.
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    std::int64_t isReadInFile(const std::string& title) const
    {
        // The title goes into the SQL as it is and must not contain a single quote.
        return queryInteger("SELECT isRead FROM item WHERE title = '" + title + "'");
    }
    std::int64_t unreadCountInFile(const std::string& feedTitle) const
    {
        return queryInteger("SELECT numberOfUnreadArticles FROM feed WHERE title = '" + feedTitle + "'");
    }

    // Declared before the shelf, which is given its address, so that it is destroyed after the
    // shelf.
    RecordingBrowserController browser;
    std::unique_ptr<TNShelf> shelf;
    // Goes before the shelf, as a host's window does.
    std::unique_ptr<QWidget> view;
    // This and the four pointers below belong to the view and are valid while it lives.
    QTreeView* feedView = nullptr;
    QTreeView* articleView = nullptr;
    QLineEdit* searchField = nullptr;
    QPushButton* markAllReadButton = nullptr;
    QTextBrowser* previewText = nullptr;
};
