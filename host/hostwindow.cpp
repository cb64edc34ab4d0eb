/*
 * Builds the window, places the shelves as tabs, and takes them out again when they throw, when
 * the bookmarks are read anew or when the window goes. A shelf passes from the loader through
 * placeShelf into _shelves, which follows the order of the tabs; shelfFailed moves it on to
 * _failedShelves. shelfOwning searches both lists, so that the application can trace an event to
 * its shelf. Wherever a shelf is dropped, its page is deleted before the shelf itself.
 */
#include "host/hostwindow.h"

#include "bookmarkimport/hostimport.h"
#include "host/bookmarkimportactions.h"
#include "host/errordialogs.h"
#include "host/hostapplication.h"
#include "host/newarticlesnotifier.h"
#include "host/refreshcontroller.h"
#include "host/refreshschedule.h"
#include "host/subscriptionactions.h"
#include "platform/system/tnexceptionhandler.h"
#include "shelf/tnshelf.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString bookmarksPath(const HostOptions& options)
{
    return options.bookmarksPath.isEmpty() ? HostWindow::defaultBookmarksPath() : options.bookmarksPath;
}

// Compares canonical paths, so a symbolic link and its target count as one file. A path that does
// not exist has an empty canonical path; without the check, two missing files would count as the
// same one.
bool isSameFile(const QString& one, const QString& other)
{
    const QString canonical = QFileInfo(one).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(other).canonicalFilePath();
}

} // namespace

HostWindow::HostWindow(const HostOptions& options, QWidget* parent)
    : QMainWindow(parent)
    , _errorPresenter(new ErrorDialogPresenter(this))
    , _appController(std::make_unique<BookmarkContext>(bookmarksPath(options)))
    , _browserController(new HostBrowserController(this))
    , _givenBookmarksPath(options.bookmarksPath)
{
    setWindowTitle(tr("Corvane"));
    _browserController->setOpensBrowser(options.opensBrowser);
    connect(_browserController, &HostBrowserController::opened, this, &HostWindow::listOpened);
    connect(_browserController, &HostBrowserController::refused, statusBar(),
            [this](const QString& text) { statusBar()->showMessage(text); });

    QToolBar* toolBar = addToolBar(tr("Feeds"));
    toolBar->setObjectName(QStringLiteral("feedsToolBar"));
    toolBar->setMovable(false);
    _refreshAction = toolBar->addAction(tr("Refresh Feeds"));
    _refreshAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    _refreshBar = new QProgressBar;
    _refreshBar->setMaximumWidth(220);
    toolBar->addWidget(_refreshBar);
    _refreshTitles = new QLabel;
    _refreshTitles->setContentsMargins(8, 0, 8, 0);
    toolBar->addWidget(_refreshTitles);
    _refreshController = new RefreshController(_refreshAction, _refreshBar, _refreshTitles, this);
    connect(_refreshController, &RefreshController::message, statusBar(),
            [this](const QString& text) { statusBar()->showMessage(text); });
    if (!_refreshController->canFollowRuns())
        statusBar()->showMessage(tr("No session bus: the progress of a refresh cannot be shown."));
    _refreshSchedule = new RefreshSchedule(this);
    connect(_refreshSchedule, &RefreshSchedule::due, _refreshController, &RefreshController::refreshIfIdle);
    _newArticlesNotifier = new NewArticlesNotifier(this);
    _subscriptionActions = new SubscriptionActions(this);
    connect(_subscriptionActions, &SubscriptionActions::message, statusBar(),
            [this](const QString& text) { statusBar()->showMessage(text); });
    _bookmarkImportActions = new BookmarkImportActions(this);
    connect(_bookmarkImportActions, &BookmarkImportActions::message, statusBar(),
            [this](const QString& text) { statusBar()->showMessage(text); });
    connect(_bookmarkImportActions, &BookmarkImportActions::imported, this, &HostWindow::bookmarksImported);
    // A given path that leads to the host's own file is not another file. If the host's file does
    // not exist yet, isSameFile is false and the given one counts as another.
    if (!_givenBookmarksPath.isEmpty() && !isSameFile(_givenBookmarksPath, bookmarkimport::hostBookmarksFilePath()))
        _bookmarkImportActions->setOtherFileShown(_givenBookmarksPath);
    // Needs the objects made above: the menus take their actions from them, and their pointers are
    // null until then.
    makeMenus();

    auto* splitter = new QSplitter(Qt::Horizontal);
    _sidePanel = new QTabWidget;
    _sidePanel->setObjectName(QStringLiteral("shelves"));
    _sidePanel->setDocumentMode(true);
    _sidePanel->setMinimumWidth(260);
    // The main area: where a browser would show the pages, the list of them.
    auto* mainArea = new QWidget;
    auto* mainLayout = new QVBoxLayout(mainArea);
    mainLayout->setContentsMargins(6, 6, 6, 6);
    mainLayout->addWidget(new QLabel(tr("Pages opened from the shelves")));
    _openedList = new QListWidget;
    _openedList->setObjectName(QStringLiteral("openedPages"));
    mainLayout->addWidget(_openedList, 1);
    splitter->addWidget(_sidePanel);
    splitter->addWidget(mainArea);
    // With stretch 0 against 1, a wider window gives its extra width to the main area. The sizes
    // 340 and 760 share out the 1100 that showScene in main.cpp gives the window.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({340, 760});
    setCentralWidget(splitter);

    // shelfhost's application hands what its shelves throw to the window.
    if (auto* application = qobject_cast<HostApplication*>(QCoreApplication::instance()))
        application->setWindow(this);
}

HostWindow::~HostWindow()
{
    auto* application = qobject_cast<HostApplication*>(QCoreApplication::instance());
    // Clears only this window's own entry, as another window may have been set since.
    if (application && application->window() == this)
        application->setWindow(nullptr);
    // Out of the lists first: what happens while they go is no shelf's.
    std::vector<std::unique_ptr<LoadedShelf>> shelves = std::move(_shelves);
    _shelves.clear();
    for (std::unique_ptr<LoadedShelf>& failed : _failedShelves)
        shelves.push_back(std::move(failed));
    _failedShelves.clear();
    // `shelves` still holds every shelf here, so a view that is destroyed can still reach its
    // shelf and the plug-in's code.
    for (const std::unique_ptr<LoadedShelf>& shelf : shelves) {
        const CurrentPlugIn inPlugIn(shelf->plugInName());
        delete shelf->page();
    }
    delete _sidePanel;
    _sidePanel = nullptr;
    // Members and the window's remaining children are destroyed after this body, so what
    // hostObjects handed out is still there while the shelves go.
    shelves.clear();
}

QString HostWindow::defaultBookmarksPath()
{
    const QString personal =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Corvane/bookmarks.xbel");
    if (QFileInfo::exists(personal))
        return personal;
    // Beside the program in the build tree, then where it is installed.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    for (const QString& sample : {programFolder.filePath(QStringLiteral("bookmarks.xbel")),
                                  programFolder.filePath(QStringLiteral("../share/corvane/bookmarks.xbel")),
                                  QStringLiteral(CORVANE_INSTALLED_SAMPLE_BOOKMARKS)}) {
        if (QFileInfo::exists(sample))
            return QFileInfo(sample).absoluteFilePath();
    }
    // Returned without a check: when no candidate exists, the caller gets the path of a missing
    // file.
    return QStringLiteral(CORVANE_INSTALLED_SAMPLE_BOOKMARKS);
}

void HostWindow::makeMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addAction(_subscriptionActions->addFeedAction());
    file->addAction(_subscriptionActions->importAction());
    file->addAction(_subscriptionActions->exportAction());
    file->addSeparator();
    file->addAction(_bookmarkImportActions->importAction());
    file->addSeparator();
    QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence::Quit);

    QMenu* feeds = menuBar()->addMenu(tr("F&eeds"));
    feeds->setObjectName(QStringLiteral("feedsMenu"));
    // The same action as in the tool bar, so its shortcut and enabled state are shared by both.
    feeds->addAction(_refreshAction);
    QMenu* every = feeds->addMenu(tr("Refresh Every"));
    every->setObjectName(QStringLiteral("refreshEveryMenu"));
    every->addActions(_refreshSchedule->actions());
}

// The pointers lead to the window's own objects and are good only while the window lives.
HostObjects HostWindow::hostObjects()
{
    return {&_appController, _browserController, &_bookmarkFactory, &_webHistory};
}

void HostWindow::loadShelves(const QStringList& bundlePaths, const SkipReporter& report)
{
    // Kept before any shelf is placed, because placeShelf and shelfFailed report through _report.
    _report = report;
    std::vector<std::unique_ptr<LoadedShelf>> shelves = ::loadShelves(bundlePaths, hostObjects(), report);
    for (std::unique_ptr<LoadedShelf>& loaded : shelves)
        placeShelf(std::move(loaded), -1);
}

bool HostWindow::placeShelf(std::unique_ptr<LoadedShelf> loaded, int index)
{
    // The shelf's views get their first events here.
    QWidget* page = nullptr;
    QString reason;
    // The shelf is not in _shelves yet, so shelfOwning does not find it and shelfFailed would
    // ignore it. A throw while placing is therefore dealt with here.
    const bool shown = callIntoPlugIn(
        loaded->plugInName(), QStringLiteral("placing its views"),
        [&] {
            page = makeShelfPage(*loaded);
            // insertTab answers the place the tab really got: -1 with two tabs present gives 2,
            // and the shelf then goes into _shelves at 2 as well.
            index = _sidePanel->insertTab(index, page, loaded->title());
        },
        &reason);
    if (!shown) {
        // Null when making the page threw; otherwise the page goes here, before `loaded` is
        // destroyed on return.
        delete page;
        _report(skipMessage(loaded->bundlePath(), reason));
        return false;
    }
    loaded->setPage(page);
    // A shelf that can ask for a refresh (the feed shelf's R key) names
    // its asker; the host knows it only by that name and signal.
    if (QObject* asker = page->findChild<QObject*>(QStringLiteral("RSSShelfController"));
        asker && asker->metaObject()->indexOfSignal("refreshRequested()") >= 0)
        connect(asker, SIGNAL(refreshRequested()), _refreshController, SLOT(refreshIfIdle()));
    // The shelves are kept in the order of the tabs.
    _shelves.insert(_shelves.begin() + index, std::move(loaded));
    return true;
}

// Works in two passes: first the shelves on the old context are taken out, then they are loaded
// again on the new one. `place` counts the tabs as they were, `at` the shelves still in the list.
// With A, B and C, where A and C show the old bookmarks, A is noted at 0 and C at 2 while B stays.
// A goes back in at 0, which moves B to 1, and C follows at 2.
void HostWindow::reloadBookmarks(const QString& path)
{
    const platform::ObjectContext* old = _appController.bookmarkContext();
    // The shelves that show the old bookmarks, by their bundles and their
    // places before any was taken out; the others (the feed shelf) answer
    // a context of their own.
    std::vector<std::pair<int, QString>> remade;
    const int front = _sidePanel->currentIndex();
    int place = 0;
    for (size_t at = 0; at < _shelves.size(); ++place) {
        LoadedShelf& shelf = *_shelves[at];
        platform::ObjectContext* context = nullptr;
        QString reason;
        if (!callIntoPlugIn(shelf.plugInName(), QStringLiteral("answering its object context"),
                            [&] { context = shelf.shelf()->managedObjectContext(); }, &reason)) {
            shelfFailed(shelf, reason);
            // shelfFailed has taken the shelf out of _shelves, so `at` already points to the next
            // one and must not advance; `place` still does.
            continue;
        }
        if (context != old) {
            ++at;
            continue;
        }
        remade.emplace_back(place, shelf.bundlePath());
        std::unique_ptr<LoadedShelf> taken = std::move(_shelves[at]);
        _shelves.erase(_shelves.begin() + static_cast<std::ptrdiff_t>(at));
        // removeTab leaves the page alive, so it is deleted by hand below. `taken` is destroyed
        // after that, at the end of the turn.
        _sidePanel->removeTab(_sidePanel->indexOf(taken->page()));
        const CurrentPlugIn inPlugIn(taken->plugInName());
        delete taken->page();
    }
    // The old tree goes once no shelf shows it.
    _appController.setBookmarkContext(std::make_unique<BookmarkContext>(path));
    // Goes from the lowest place to the highest, so each shelf finds those before it already back.
    // The limit to the tab count matters when an earlier one could not be loaded.
    for (const auto& [index, bundlePath] : remade) {
        QString reason;
        if (std::unique_ptr<LoadedShelf> shelf = loadShelf(bundlePath, hostObjects(), &reason))
            placeShelf(std::move(shelf), std::min(index, _sidePanel->count()));
        else
            _report(skipMessage(bundlePath, reason));
    }
    // Taking tabs out and putting them in moves the current tab, so the earlier place is chosen
    // again, or the last tab if there are fewer now.
    _sidePanel->setCurrentIndex(std::min(front, _sidePanel->count() - 1));
}

void HostWindow::bookmarksImported()
{
    // A run on the default bookmarks now shows the person's own file, made
    // by the first import.
    const QString hostFile = bookmarkimport::hostBookmarksFilePath();
    // When the person gave some other file, the window goes on showing that one, and the import
    // changes nothing here.
    if (_givenBookmarksPath.isEmpty() || isSameFile(_givenBookmarksPath, hostFile))
        reloadBookmarks(hostFile);
}

bool HostWindow::offerBrowserImport()
{
    return _givenBookmarksPath.isEmpty() && _bookmarkImportActions->offerBrowserImport();
}

// Climbs from the object through its parents and stops at the first shelf or page.
// HostApplication::notify asks this for the main thread's events, so it has to stay cheap. A null
// object gives null.
LoadedShelf* HostWindow::shelfOwning(const QObject* object) const
{
    for (; object; object = object->parent()) {
        for (const auto* shelves : {&_shelves, &_failedShelves}) {
            for (const std::unique_ptr<LoadedShelf>& shelf : *shelves) {
                if (object == shelf->shelf() || object == shelf->page())
                    return shelf.get();
            }
        }
    }
    return nullptr;
}

void HostWindow::shelfFailed(LoadedShelf& shelf, const QString& reason)
{
    const auto shown = std::find_if(_shelves.begin(), _shelves.end(),
                                    [&](const std::unique_ptr<LoadedShelf>& each) { return each.get() == &shelf; });
    // A shelf that is already out, or was never placed, is passed over, so repeated throws give
    // one report.
    if (shown == _shelves.end())
        return;
    _report(skipMessage(shelf.bundlePath(), reason));
    statusBar()->showMessage(tr("The shelf “%1” failed and was closed: %2").arg(shelf.title(), reason));
    // Taken out, not deleted: the page stays the panel's.
    _sidePanel->removeTab(_sidePanel->indexOf(shelf.page()));
    // Only the pointer changes lists, so `shelf` stays good for a caller that is still inside one
    // of its calls.
    _failedShelves.push_back(std::move(*shown));
    _shelves.erase(shown);
}

QWidget* HostWindow::makeShelfPage(const LoadedShelf& loaded)
{
    // Held by a unique_ptr until the end, so that a throw from the shelf's code deletes the
    // half-made page.
    auto page = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const LoadedShelf::BarButtons left = loaded.leftBarButtons();
    const LoadedShelf::BarButtons right = loaded.rightBarButtons();
    // No bar is made when the shelf answers neither list, but an empty list still makes one. With
    // only right buttons, the stretch comes first and pushes them to the right edge.
    if (left || right) {
        auto* bar = new QWidget;
        bar->setObjectName(QStringLiteral("shelfBar"));
        auto* barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(4, 2, 4, 2);
        for (QWidget* button : left.value_or(QList<QWidget*>())) {
            if (button)
                barLayout->addWidget(button);
        }
        barLayout->addStretch(1);
        for (QWidget* button : right.value_or(QList<QWidget*>())) {
            if (button)
                barLayout->addWidget(button);
        }
        layout->addWidget(bar);
    }

    if (QWidget* view = loaded.shelf()->mainView()) {
        // The layout makes the page the view's parent, so deleting the page deletes the shelf's
        // view too.
        layout->addWidget(view, 1);
        // A view that was hidden explicitly would stay hidden when its page is shown.
        view->show();
    } else {
        auto* empty = new QLabel(tr("This shelf has nothing to show."));
        empty->setAlignment(Qt::AlignCenter);
        layout->addWidget(empty, 1);
    }
    return page.release();
}

void HostWindow::listOpened(const QString& how, const QString& title, const QUrl& url)
{
    const QString shownTitle = title.isEmpty() ? tr("(untitled)") : title;
    // One arg call with all three texts fills the places in a single pass, so a title that
    // contains "%3" is left as it is. The list owns the item.
    auto* item = new QListWidgetItem(
        QStringLiteral("%1 — %2 — %3").arg(how, shownTitle, url.toDisplayString()), _openedList);
    // The data keeps the plain values: an empty title stays empty here, though the row reads
    // "(untitled)", and the URL is whole where the row has its display form.
    item->setData(Qt::UserRole, how);
    item->setData(Qt::UserRole + 1, title);
    item->setData(Qt::UserRole + 2, url);
    _openedList->scrollToItem(item);
}
