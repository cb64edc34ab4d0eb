#pragma once

#include "bookmarkshelf/tnsafaribookmarkshelf.h"
#include "platform/ui/bundle.h"
#include "sharedconstants/tnsharedconstants.h"

#include "support/temporaryfolder.h"
#include "support/testbookmark.h"
#include "support/waituntil.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

inline const QString bookmarkShelfPath = QStringLiteral(CORVANE_BOOKMARK_SHELF);

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The host's bookmarks as the shelf reaches them: a context whose
// "rootBookmark" holds the tree.
class TestBookmarkContext : public QObject, public platform::ObjectContext {
    Q_OBJECT
    Q_PROPERTY(QObject* rootBookmark READ rootBookmark CONSTANT)

public:
    TestBookmarkContext() { root.type = TNBookmarkTypeRoot; }
    QObject* rootBookmark() { return &root; }
    TestBookmark root{QStringLiteral("Bookmarks"), 0};
};

class TestAppController : public TNAppController {
public:
    platform::ObjectContext* managedObjectContext() override { return &context; }
    TestBookmarkContext context;
};

// What the shelf asked the host to open, one line a call:
// "how: title, title".
class RecordingBrowserController : public TNBrowserController {
public:
    void openInNewTabBookmark(QObject* bookmark) override { record("tab", {bookmark}); }
    void openInNewTabBookmarkSelect(QObject* bookmark, bool select) override
    {
        record(select ? "tab, selected" : "tab, behind", {bookmark});
    }
    void openInNewWindowBookmark(QObject* bookmark) override { record("window", {bookmark}); }
    void openInNewBackgroundWindowBookmark(QObject* bookmark) override { record("window, behind", {bookmark}); }
    void openInTabsBookmarks(const QList<QObject*>& bookmarks) override { record("tabs", bookmarks); }

    QStringList calls;

private:
    void record(const QString& how, const QList<QObject*>& bookmarks)
    {
        QStringList titles;
        for (const QObject* bookmark : bookmarks)
            titles.append(bookmark->property("title").toString());
        calls.append(how + ": " + titles.join(", "));
    }
};

// The real bundle of the build tree, its shelf made and shown as a host
// shows it: the bar above the main view, in a window of its own.
//
//   Bookmarks Bar (bar)        Reading (folder)        News (menu)
//     Qt (page)                  RSS (page)              Daily (page)
//     Wiki (smart)               Atom (page)
//     Mark (script)              Deeper (folder)
//                                  XML (page)
class BookmarkShelfTest : public ::testing::Test {
protected:
    BookmarkShelfTest()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
        QCoreApplication::setApplicationName(QStringLiteral("bookmarkshelf-test"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder / "config"));
        platform::Bundle::setMainBundlePath(bookmarkShelfPath);

        TestBookmark& root = app.context.root;
        // Made out of order on purpose: "index" decides.
        reading = make("Reading", 1, &root)->folder(TNBookmarkTypeFolder);
        bar = make("Bookmarks Bar", 0, &root)->folder(TNBookmarkTypeBookmarkBar);
        news = make("News", 2, &root)->folder(TNBookmarkTypeBookmarkMenu);
        qt = make("Qt", 0, bar)->page(TNBookmarkTypeHTML, "https://doc.qt.io/");
        wiki = make("Wiki", 1, bar)->page(TNBookmarkTypeSmart, "https://wiki.example/?q=%s");
        mark = make("Mark", 2, bar)->page(TNBookmarkTypeJavaScript, "javascript:alert(1)");
        atom = make("Atom", 1, reading)->page(TNBookmarkTypeHTML, "https://atom.example/");
        rss = make("RSS", 0, reading)->page(TNBookmarkTypeHTML, "https://rss.example/");
        deeper = make("Deeper", 2, reading)->folder(TNBookmarkTypeFolder);
        xml = make("XML", 0, deeper)->page(TNBookmarkTypeHTML, "https://www.w3.org/TR/xml/");
        daily = make("Daily", 0, news)->page(TNBookmarkTypeHTML, "https://daily.example/");
    }

    ~BookmarkShelfTest() override
    {
        window.reset();
        shelf.reset();
    }

    static TestBookmark* make(const char* title, int index, TestBookmark* parent)
    {
        return new TestBookmark(QString::fromUtf8(title), index, parent);
    }

    // Makes the shelf as the host does and shows it.
    void load(const QString& bundlePath = bookmarkShelfPath)
    {
        shelf = std::make_unique<TNSafariBookmarkShelf>();
        ASSERT_TRUE(shelf->initWithBundle(platform::Bundle::bundleWithPath(bundlePath)));
        shelf->setAppController(&app);
        shelf->setBrowserController(&browser);
        shelf->loadMainNib();
        shelf->didLoad();

        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* bar = new QWidget;
        auto* barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(4, 2, 4, 2);
        barLayout->addStretch(1);
        for (QWidget* button : shelf->rightBarButtons().value_or(QList<QWidget*>()))
            barLayout->addWidget(button);
        layout->addWidget(bar);
        if (shelf->mainView())
            layout->addWidget(shelf->mainView(), 1);
        window->resize(320, 640);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    platform::OutlineView& outline() { return *shelf->outlineView(); }

    // The outline's row of a bookmark, opening the folders on the way.
    int rowOf(QObject* bookmark)
    {
        const QModelIndex index = shelf->bookmarkTreeController()->indexForObject(bookmark);
        for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
            outline().expand(above);
        return outline().rowForItem(index);
    }

    // Clicks the bookmark's row, with modifiers (Ctrl adds to the selection).
    void click(QObject* bookmark, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const int row = rowOf(bookmark);
        ASSERT_GE(row, 0);
        outline().scrollTo(outline().itemAtRow(row));
        QTest::mouseClick(outline().viewport(), Qt::LeftButton, modifiers, rowCentre(row));
    }

    QPoint rowCentre(int row) { return outline().visualRect(outline().itemAtRow(row)).center(); }

    // A person's double click on a row: the first click, then the second.
    void doubleClick(QAbstractItemView* view, const QPoint& point)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    }

    // The column browser's columns as shown, left to right.
    QList<QAbstractItemView*> columnLists()
    {
        QList<QAbstractItemView*> shown;
        for (auto* column :
             shelf->browser()->viewport()->findChildren<QAbstractItemView*>(Qt::FindDirectChildrenOnly)) {
            if (!column->isHidden())
                shown.append(column);
        }
        std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        return shown;
    }

    // A secondary click at a point of the outline's viewport, as a person
    // makes it: the window makes the context-menu event. Answers the menu
    // that popped up, if any.
    QMenu* secondaryClick(const QPoint& viewportPoint, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        closeMenus();
        QWidget* viewport = outline().viewport();
        const QPoint inWindow = viewport->mapTo(window.get(), viewportPoint);
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, modifiers, inWindow);
        QApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // A press on the context button, as a person makes it: the menu that
    // popped up, if any.
    QMenu* contextButtonMenu(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        closeMenus();
        QTest::mousePress(shelf->contextButton(), Qt::LeftButton, modifiers);
        QApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // Clicks the bookmarks in the column browser, one a column from the left,
    // each once its column has slid in.
    void clickInColumns(const QList<TestBookmark*>& path)
    {
        for (int column = 0; column < path.size(); ++column) {
            ASSERT_TRUE(waitUntil([&] { return columnLists().size() > column; })) << "column " << column;
            QAbstractItemView* list = columnLists()[column];
            const QRect row = list->visualRect(shelf->bookmarkTreeController()->indexForObject(path[column]));
            ASSERT_TRUE(row.isValid()) << path[column]->title.toStdString();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        }
    }

    // Clicks the arrow of a folder's row in the outline.
    void clickArrow(QObject* folder)
    {
        const QRect row = outline().visualRect(shelf->bookmarkTreeController()->indexForObject(folder));
        ASSERT_TRUE(row.isValid());
        const QPoint arrow(row.left() - outline().indentation() / 2, row.center().y());
        QTest::mouseClick(outline().viewport(), Qt::LeftButton, Qt::NoModifier, arrow);
    }

    static void closeMenus()
    {
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            QApplication::processEvents();
        }
    }

    static QList<int> tagsOf(const QMenu* menu)
    {
        QList<int> tags;
        for (const QAction* item : menu->actions())
            tags.append(item->property("tag").toInt());
        return tags;
    }

    QStringList selectedTitles() const
    {
        QStringList titles;
        for (const QObject* bookmark : shelf->selectedBookmarks())
            titles.append(bookmark->property("title").toString());
        return titles;
    }

    TemporaryFolder folder;
    TestAppController app;
    RecordingBrowserController browser;
    std::unique_ptr<TNSafariBookmarkShelf> shelf;
    std::unique_ptr<QWidget> window;
    TestBookmark* reading;
    TestBookmark* bar;
    TestBookmark* news;
    TestBookmark* qt;
    TestBookmark* wiki;
    TestBookmark* mark;
    TestBookmark* atom;
    TestBookmark* rss;
    TestBookmark* deeper;
    TestBookmark* xml;
    TestBookmark* daily;
};
