/*
 * Joins the shelf's views to the feed and article models and carries out what the person does in
 * them. Choosing a feed fills the article list; choosing an article fills the preview and starts a
 * pause, after which it is marked read. Changes to the store go through the functions of
 * readmarks.h and end in reloadModels(), which finds the selection again by row ID; a change
 * noticed by the watcher refreshes the context and then takes the same way. While _reloading is
 * set, the selection handlers stay silent. The views are looked up by name and may be absent,
 * hence the many null checks.
 */
#include "rssshelfcontroller.h"

#include "feedshelf/articlebookmark.h"
#include "feedshelf/articlelistmodel.h"
#include "feedshelf/articlepreview.h"
#include "feedshelf/articlesortproxymodel.h"
#include "feedshelf/feedlistmodel.h"
#include "feedshelf/feedshelficons.h"
#include "feedshelf/feedshelfmenus.h"
#include "feedshelf/feedshelfsettings.h"
#include "feedshelf/feedsortproxymodel.h"
#include "feedshelf/feedtitle.h"
#include "feedshelf/iconspacedelegate.h"
#include "feedshelf/readingkeys.h"
#include "feedshelf/readmarks.h"
#include "feedshelf/storewatcher.h"
#include "feedstore/displaytitle.h"
#include "feedstore/managedobjectcontext.h"
#include "feedstore/persistentstorecoordinator.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "platform/system/errorpresentation.h"
#include "shelf/tnshelf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeView>
#include <QUrl>

namespace {

// A missing value and an empty text come out alike.
QString toQString(const std::optional<std::string>& value)
{
    return value ? QString::fromStdString(*value) : QString();
}

// Long enough to pass over an article with the arrow keys, short enough
// that reading one marks it.
constexpr int markReadPauseMilliseconds = 600;

// Null when the main view has no descendant of that type and name.
template <typename T>
T* child(QWidget* view, const char* name)
{
    return view->findChild<T*>(QLatin1String(name));
}

} // namespace

// The main view owns the controller, and the controller owns the models, proxies and timer, so
// they go together when the shelf's view goes.
RSSShelfController::RSSShelfController(TNShelf* shelf, QWidget* mainView, ManagedObjectContext* context)
    : QObject(mainView)
    , _shelf(shelf)
    , _context(context)
    , _feedModel(new FeedListModel(context, this))
    , _feedProxy(new FeedSortProxyModel(_feedModel, this))
    , _articleModel(new ArticleListModel(this))
    , _articleProxy(new ArticleSortProxyModel(_articleModel, this))
    , _markReadTimer(new QTimer(this))
    , _mainView(mainView)
    , _feedView(child<QTreeView>(mainView, "_feedView"))
    , _articleView(child<QTreeView>(mainView, "_articleView"))
    , _searchField(child<QLineEdit>(mainView, "_searchField"))
    , _markAllReadButton(child<QPushButton>(mainView, "_markAllReadButton"))
    , _contentStack(child<QStackedWidget>(mainView, "_contentStack"))
    , _splitter(child<QSplitter>(mainView, "_splitter"))
    , _previewTitle(child<QLabel>(mainView, "_previewTitle"))
    , _previewDetails(child<QLabel>(mainView, "_previewDetails"))
    , _previewLink(child<QLabel>(mainView, "_previewLink"))
    , _loadImagesButton(child<QAbstractButton>(mainView, "_loadImagesButton"))
    , _previewText(child<RSSArticlePreview>(mainView, "_previewText"))
{
    setObjectName(QStringLiteral("RSSShelfController"));
    _markReadTimer->setObjectName(QStringLiteral("_markReadTimer"));
    // Runs once per start; articleSelectionChanged() starts it anew for an unread article.
    _markReadTimer->setSingleShot(true);
    _markReadTimer->setInterval(markReadPauseMilliseconds);
    connect(_markReadTimer, &QTimer::timeout, this, &RSSShelfController::markSelectedReadAfterPause);

    // Without a shelf there is no bundle, and the icons come from the desktop theme alone.
    const platform::Bundle* bundle = shelf ? shelf->bundle() : nullptr;
    _feedModel->setErrorIcon(feedShelfIcon(bundle, QStringLiteral("dialog-error"), QStringLiteral("feedError")));
    _feedModel->setAllUnreadIcon(feedShelfIcon(bundle, QStringLiteral("mail-unread"), QStringLiteral("allUnread")));
    if (_markAllReadButton)
        _markAllReadButton->setIcon(
            feedShelfIcon(bundle, QStringLiteral("mail-mark-read"), QStringLiteral("markAllRead")));
    if (_loadImagesButton) {
        _loadImagesButton->setIcon(feedShelfIcon(bundle, QStringLiteral("image-x-generic"), QStringLiteral("loadImages")));
        // Hidden until the preview reports remote images through remoteImagesFound.
        _loadImagesButton->hide();
        if (_previewText)
            connect(_loadImagesButton, &QAbstractButton::clicked, _previewText, &RSSArticlePreview::loadRemoteImages);
    }
    // Has to come before restoreSelectedFeed(): the selection handlers must be connected for the
    // restored feed to fill the article list.
    setUpViews();

    // Without an open store there is no file to watch, and the shelf then changes by the person's
    // own actions or a call to refresh().
    if (_context && _context->persistentStoreCoordinator() && _context->persistentStoreCoordinator()->hasStore()) {
        _watcher = new StoreWatcher(QString::fromStdString(_context->persistentStoreCoordinator()->storePath()), this);
        connect(_watcher, &StoreWatcher::storeChanged, this, &RSSShelfController::refresh);
    }
    restoreSelectedFeed();
    showWelcomeWhenEmpty();
    // Called outright because no selection signal comes when no feed is restored, and the empty
    // preview header would then stay visible.
    showPreview();
}

// Defined here, where articlebookmark.h is included and the type that _bookmark owns is complete.
RSSShelfController::~RSSShelfController() = default;

void RSSShelfController::setUpViews()
{
    auto* keys = new ReadingKeys(this);
    if (_feedView) {
        // First among its siblings: a host that looks for the shelf's list
        // (shelfhost --select) finds the feeds.
        _feedView->lower();
        // setModel() gives the view a new selection model, so the connection to selectionModel()
        // below must come after it.
        _feedView->setModel(_feedProxy);
        _feedView->setItemDelegate(new IconSpaceDelegate(_feedView));
        _feedView->setSortingEnabled(true);
        // Turning sorting on sorts at once by whatever the header indicates; this then sets the
        // order the shelf starts with.
        _feedView->sortByColumn(FeedListModel::TitleColumn, Qt::AscendingOrder);
        // The title takes the spare width, so the last column must not stretch as well.
        _feedView->header()->setStretchLastSection(false);
        _feedView->header()->setSectionResizeMode(FeedListModel::TitleColumn, QHeaderView::Stretch);
        _feedView->header()->setSectionResizeMode(FeedListModel::UnreadColumn, QHeaderView::ResizeToContents);
        _feedView->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(_feedView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &RSSShelfController::feedSelectionChanged);
        connect(_feedView, &QWidget::customContextMenuRequested, this, &RSSShelfController::showFeedMenu);
        keys->watch(_feedView);
    }
    if (_articleView) {
        _articleView->setModel(_articleProxy);
        _articleView->setSortingEnabled(true);
        // Descending by date puts the newest articles first.
        _articleView->sortByColumn(ArticleListModel::DateColumn, Qt::DescendingOrder);
        QHeaderView* header = _articleView->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(ArticleListModel::TitleColumn, QHeaderView::Stretch);
        header->setSectionResizeMode(ArticleListModel::DateColumn, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(ArticleListModel::FeedColumn, QHeaderView::Interactive);
        header->resizeSection(ArticleListModel::FeedColumn, 100);
        // The feed's name would repeat in each row of a single feed's list; feedSelectionChanged()
        // shows the column for "All Unread".
        _articleView->setColumnHidden(ArticleListModel::FeedColumn, true);
        _articleView->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(_articleView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &RSSShelfController::articleSelectionChanged);
        // A double click; the keys go through ReadingKeys.
        connect(_articleView, &QAbstractItemView::doubleClicked, this, &RSSShelfController::openArticle);
        connect(_articleView, &QWidget::customContextMenuRequested, this, &RSSShelfController::showArticleMenu);
        keys->watch(_articleView);
    }
    if (_searchField)
        connect(_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
            {
                // Filtering can move or drop the selected row. With the flag set, that neither
                // redraws the preview for a passing selection nor starts the pause for marking
                // read.
                const QScopedValueRollback reloading(_reloading, true);
                // Noted before the filter changes, because the row may be gone afterwards.
                const RSSItem* item = selectedItem();
                const std::int64_t itemRow = item ? item->rowID() : 0;
                _articleProxy->setTitleFilter(text);
                // An article the filter has hidden maps to an invalid index, which leaves no
                // article current.
                if (_articleView && itemRow != 0)
                    _articleView->setCurrentIndex(_articleProxy->mapFromSource(_articleModel->indexOfItem(itemRow)));
            }
            // Made up for here, after the flag is back, since the selection handler kept silent
            // above.
            showPreview();
        });
    if (_markAllReadButton)
        connect(_markAllReadButton, &QPushButton::clicked, this, &RSSShelfController::markAllAsRead);
    if (_previewText) {
        // There is no title for a link inside the text, so openLink() uses the address instead.
        connect(_previewText, &RSSArticlePreview::linkRequested, this, [this](const QUrl& url) { openLink(url, QString()); });
        connect(_previewText, &QTextBrowser::anchorClicked, this, &RSSShelfController::openLinkInText);
        if (_loadImagesButton)
            connect(_previewText, &RSSArticlePreview::remoteImagesFound, _loadImagesButton, &QWidget::setVisible);
        keys->watch(_previewText);
    }
    if (_previewLink) {
        // With this on, QLabel would hand the link to the desktop and not emit linkActivated; off,
        // the link goes through openLink() to the shelf's browser.
        _previewLink->setOpenExternalLinks(false);
        connect(_previewLink, &QLabel::linkActivated, this, [this](const QString& link) { openLink(QUrl(link), QString()); });
    }
    if (_splitter) {
        // Stored sizes count only if there is one for each pane. On a first start the list is
        // empty, so 0 differs from the pane count and 300, 300, 400 are used.
        const QList<int> sizes = FeedShelfSettings::splitSizes();
        // Feeds, articles and the preview; the preview gets the most room.
        _splitter->setSizes(sizes.size() == _splitter->count() ? sizes : QList<int> {300, 300, 400});
        // Connected after the sizes are set, and stores them again at each move of a handle.
        connect(_splitter, &QSplitter::splitterMoved, this,
                [this] { FeedShelfSettings::setSplitSizes(_splitter->sizes()); });
    }
}

RSSFeed* RSSShelfController::selectedFeed() const
{
    if (!_feedView)
        return nullptr;
    const QModelIndexList rows = _feedView->selectionModel()->selectedRows();
    // Null can mean that nothing is selected or that "All Unread" is; isAllUnreadSelected() tells
    // the two apart. The view's index belongs to the proxy and must be mapped, as feedAt() refuses
    // it otherwise.
    return rows.isEmpty() ? nullptr : _feedModel->feedAt(_feedProxy->mapToSource(rows.first()));
}

bool RSSShelfController::isAllUnreadSelected() const
{
    if (!_feedView)
        return false;
    const QModelIndexList rows = _feedView->selectionModel()->selectedRows();
    return !rows.isEmpty() && _feedModel->isAllUnread(_feedProxy->mapToSource(rows.first()));
}

RSSItem* RSSShelfController::selectedItem() const
{
    if (!_articleView)
        return nullptr;
    const QModelIndexList rows = _articleView->selectionModel()->selectedRows();
    // The view's rows are those of the filtered and sorted proxy, so the index is mapped back
    // before the article model is asked.
    return rows.isEmpty() ? nullptr : _articleModel->itemAt(_articleProxy->mapToSource(rows.first()));
}

void RSSShelfController::feedSelectionChanged()
{
    // reloadModels() brings the article list up to date itself; acting here too would load it a
    // second time.
    if (_reloading)
        return;
    const bool allUnread = isAllUnreadSelected();
    RSSFeed* feed = selectedFeed();
    if (allUnread)
        _articleModel->showAllUnread(_context);
    else
        _articleModel->setFeed(feed);
    // Articles of several feeds stand side by side under "All Unread", so their feed is named
    // there.
    if (_articleView)
        _articleView->setColumnHidden(ArticleListModel::FeedColumn, !allUnread);
    // Losing the selection does not overwrite the remembered feed. The address is stored in its
    // shown form, which restoreSelectedFeed() compares with.
    if (allUnread || feed)
        FeedShelfSettings::setSelectedFeed(allUnread ? FeedShelfSettings::allUnread : shownFeedAddress(*feed));
    showPreview();
}

void RSSShelfController::articleSelectionChanged()
{
    if (_reloading)
        return;
    showPreview();
    RSSItem* item = selectedItem();
    // Moving on before the pause ends cancels the earlier mark: with A selected at 0 ms and B at
    // 300 ms, A stays unread and B is marked at 900 ms.
    _markReadTimer->stop();
    _pendingReadMark = nullptr;
    // An article that is already read starts no pause, and neither does one selected while the
    // setting is off.
    if (item && !item->isRead() && FeedShelfSettings::markReadOnSelect()) {
        _pendingReadMark = item;
        _markReadTimer->start();
    }
}

void RSSShelfController::markSelectedReadAfterPause()
{
    RSSItem* item = selectedItem();
    // The selection may have changed during a reload, which does not stop the timer. The
    // remembered pointer is merely compared; what gets marked is the article selected now.
    if (item && item == _pendingReadMark && !item->isDeleted())
        setRead({item}, true);
    _pendingReadMark = nullptr;
}

void RSSShelfController::showPreview()
{
    // With no article selected, the texts below are emptied and the header labels hidden.
    const RSSItem* item = selectedItem();
    if (_previewTitle)
        _previewTitle->setText(item ? QString::fromStdString(displayTitle(*item)) : QString());
    // Without an article the header takes no room.
    for (QLabel* label : {_previewTitle, _previewDetails, _previewLink}) {
        if (label)
            label->setVisible(item != nullptr);
    }
    if (_previewDetails) {
        // Missing parts are left out before joining, so no separator stands alone: a feed title
        // and a date without an author give two parts and one dot.
        QStringList details;
        if (item && item->channel() && item->channel()->title() && !item->channel()->title()->empty())
            details << toQString(item->channel()->title());
        if (item && item->author() && !item->author()->empty())
            details << toQString(item->author());
        if (item && item->date())
            details << articleFullDateText(*item);
        _previewDetails->setText(details.join(QStringLiteral(" \u00b7 ")));
    }
    if (_previewLink) {
        // The link leads to the full address while its text is the shown form. Both are escaped,
        // because an & or a quotation mark in an address would break the markup.
        const QString link = item ? toQString(item->link()) : QString();
        _previewLink->setText(link.isEmpty() ? QString()
                                             : QStringLiteral("<a href=\"%1\">%2</a>")
                                                   .arg(link.toHtmlEscaped(), shownAddress(link).toHtmlEscaped()));
    }
    if (_previewText) {
        if (item)
            _previewText->setArticleHtml(toQString(item->content()), QUrl(toQString(item->link())));
        else
            _previewText->clearArticle();
    }
}

void RSSShelfController::openLink(const QUrl& url, const QString& title, bool inBackground)
{
    TNBrowserController* browser = _shelf ? _shelf->browserController() : nullptr;
    // Without a browser, or with an address Qt cannot parse, the link is silently dropped.
    if (!browser || !url.isValid() || url.isEmpty())
        return;
    const QString urlString = url.toString();
    // The browser receives a plain pointer, so the bookmark is kept in a member and lives until
    // the next link replaces it. An empty title gives way to the address.
    _bookmark = std::make_unique<RSSArticleBookmark>(urlString, title.isEmpty() ? urlString : title);
    if (inBackground)
        browser->openInNewTabBookmarkSelect(_bookmark.get(), false);
    else
        browser->openInNewTabBookmark(_bookmark.get());
}

void RSSShelfController::openSite(const QUrl& url, const QString& title)
{
    openLink(url, title);
}

// The preview offers the article's web and mail links itself; a link left
// relative is taken as the article's, and leaves only as a web address.
void RSSShelfController::openLinkInText(const QUrl& url)
{
    // Links with a scheme arrive through linkRequested; handling them here as well would open them
    // twice.
    if (!url.isRelative())
        return;
    const RSSItem* item = selectedItem();
    // From an article at /news/a.html, the link b.html becomes /news/b.html on the same host. If
    // the article has no link of its own, the result keeps no scheme and is not opened.
    const QUrl resolved = item ? QUrl(toQString(item->link())).resolved(url) : url;
    const QString scheme = resolved.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        openLink(resolved, QString());
}

void RSSShelfController::openArticle(const QModelIndex& index)
{
    // A double click can land in any column; the index is moved to the first one of its row before
    // mapping.
    RSSItem* item = _articleModel->itemAt(_articleProxy->mapToSource(index.sibling(index.row(), 0)));
    if (!item || item->isDeleted())
        return;
    if (item->link() && !item->link()->empty())
        openLink(QUrl(toQString(item->link())), toQString(item->title()));
    // An article without a link is marked read too, and without waiting for the pause. This comes
    // last because setRead() reloads the models.
    setRead({item}, true);
}

// Does for the selected article what openArticle() does for the one clicked, with the choice of
// leaving the new tab in the background.
void RSSShelfController::openSelectedArticle(bool inBackground)
{
    RSSItem* item = selectedItem();
    if (!item || item->isDeleted())
        return;
    if (item->link() && !item->link()->empty())
        openLink(QUrl(toQString(item->link())), toQString(item->title()), inBackground);
    setRead({item}, true);
}

void RSSShelfController::markAllAsRead()
{
    if (!_context)
        return;
    RSSFeed* feed = selectedFeed();
    // With "All Unread" selected, or nothing at all, there is no single feed, and the context's
    // feeds are marked together.
    markRead(feed ? std::vector<RSSFeed*> {feed} : _context->fetchFeeds());
}

void RSSShelfController::markFeedRead(RSSFeed* feed)
{
    // The feed menu passes null for a feed that was deleted while the menu was open.
    if (feed)
        markRead({feed});
}

void RSSShelfController::markRead(const std::vector<RSSFeed*>& feeds)
{
    if (!_context)
        return;
    platform::Error error;
    if (!markFeedsRead(*_context, feeds, error))
        platform::presentError(error);
    // Reloads after a failed save as well, so the lists show the state the objects are in now.
    reloadModels();
}

void RSSShelfController::setSelectedArticleRead(bool read)
{
    if (RSSItem* item = selectedItem())
        setRead({item}, read);
}

void RSSShelfController::toggleSelectedArticleRead()
{
    if (RSSItem* item = selectedItem()) {
        // Marked by hand: the pause must not mark it again.
        _markReadTimer->stop();
        // Sets the opposite of the present state, so pressing the key twice brings the article
        // back to where it was.
        setRead({item}, !item->isRead());
    }
}

void RSSShelfController::copySelectedArticleLink()
{
    if (const RSSItem* item = selectedItem(); item && item->link())
        QApplication::clipboard()->setText(toQString(item->link()));
}

void RSSShelfController::setRead(const std::vector<RSSItem*>& items, bool read)
{
    // The shared way for marking by key, menu, double click and pause; without a store there is
    // nothing to save to.
    if (!_context || items.empty())
        return;
    platform::Error error;
    if (!setArticlesRead(*_context, items, read, error))
        platform::presentError(error);
    reloadModels();
}

void RSSShelfController::askToUnsubscribe(RSSFeed* feed)
{
    if (!feed || feed->isDeleted())
        return;
    const QString title = shownFeedTitle(*feed);
    auto* box = new QMessageBox(QMessageBox::Question, tr("Unsubscribe"),
                                tr("Unsubscribe from “%1”?").arg(title), QMessageBox::NoButton, _mainView);
    box->setInformativeText(tr("The feed and all its articles are removed."));
    QPushButton* unsubscribe = box->addButton(tr("Unsubscribe"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Return must not remove a feed by accident, so it falls on Cancel.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The question stays open while the shelf goes on working, and a refresh may replace the feed
    // object meanwhile. The row ID is kept for that reason and looked up again in
    // unsubscribeNow().
    const std::int64_t feedRow = feed->rowID();
    connect(box, &QMessageBox::finished, this, [this, box, unsubscribe, feedRow] {
        // Cancel, Escape and closing the box end up here too, and none of them matches the button.
        if (box->clickedButton() == unsubscribe)
            unsubscribeNow(feedRow);
    });
    // Returns at once; the answer arrives through the connection above, and the box deletes itself
    // after closing.
    box->open();
}

void RSSShelfController::unsubscribeNow(std::int64_t feedRow)
{
    // A feed that has gone gives an invalid index, which feedAt() turns into null, so a late
    // answer does nothing.
    RSSFeed* feed = _context ? _feedModel->feedAt(_feedModel->indexOfFeed(feedRow)) : nullptr;
    if (!feed || feed->isDeleted())
        return;
    platform::Error error;
    if (!unsubscribe(*_context, *feed, error))
        platform::presentError(error);
    reloadModels();
}

bool RSSShelfController::selectArticleRow(int row)
{
    // A row outside the list changes nothing and gives false. The callers rely on this at both
    // ends: one past the last row or -1 leaves the selection where it is.
    if (!_articleView || row < 0 || row >= _articleProxy->rowCount())
        return false;
    const QModelIndex index = _articleProxy->index(row, 0);
    // Making the row current also selects it, which runs articleSelectionChanged() and so shows
    // the article.
    _articleView->setCurrentIndex(index);
    _articleView->scrollTo(index);
    return true;
}

void RSSShelfController::selectNextArticle()
{
    // Without a current article this starts at the first row; from row 4 it goes to row 5.
    if (_articleView)
        selectArticleRow(_articleView->currentIndex().isValid() ? _articleView->currentIndex().row() + 1 : 0);
}

void RSSShelfController::selectPreviousArticle()
{
    if (_articleView && _articleView->currentIndex().isValid())
        selectArticleRow(_articleView->currentIndex().row() - 1);
}

bool RSSShelfController::selectFirstUnreadFrom(int row)
{
    // Walks the proxy's rows, so it follows the order on screen and passes over articles hidden by
    // the search.
    for (; row < _articleProxy->rowCount(); ++row) {
        if (!_articleProxy->index(row, 0).data(ArticleListModel::IsReadRole).toBool())
            return selectArticleRow(row);
    }
    return false;
}

void RSSShelfController::selectNextUnreadArticle()
{
    if (!_articleView || !_feedView)
        return;
    const QModelIndex current = _articleView->currentIndex();
    // Starts below the current article, so the one being read is not chosen again even if it is
    // still unread.
    if (selectFirstUnreadFrom(current.isValid() ? current.row() + 1 : 0))
        return;
    if (isAllUnreadSelected()) {
        // This list already holds the unread articles of the other feeds, so the search wraps to
        // its top instead of changing feeds.
        selectFirstUnreadFrom(0);
        return;
    }
    // On to the next feed with unread articles, round to this one.
    const int feeds = _feedProxy->rowCount();
    const int here = _feedView->currentIndex().isValid() ? _feedView->currentIndex().row() : 0;
    // The remainder wraps past the end: with 4 rows and row 2 current, the steps visit 3, 0, 1 and
    // last 2 itself. That final step finds unread articles above the current one in the same feed.
    for (int step = 1; step <= feeds; ++step) {
        const QModelIndex next = _feedProxy->index((here + step) % feeds, 0);
        // The "All Unread" row is left out, since choosing it would leave the feed-by-feed walk.
        if (next.data(FeedListModel::IsAllUnreadRole).toBool() || next.data(FeedListModel::UnreadCountRole).toInt() == 0)
            continue;
        // The selection handler runs within this call and fills the article list, so the search
        // below already sees the new feed's articles.
        _feedView->setCurrentIndex(next);
        _feedView->scrollTo(next);
        selectFirstUnreadFrom(0);
        return;
    }
}

void RSSShelfController::pageOrSelectNextUnread()
{
    // scrollOnePage() answers whether it could still scroll; at the end of the text, Space moves
    // on to the next unread article.
    if (_previewText && selectedItem() && _previewText->scrollOnePage())
        return;
    selectNextUnreadArticle();
}

void RSSShelfController::showFeedMenu(const QPoint& position)
{
    const QModelIndex index = _feedView->indexAt(position);
    // A click below the last row opens no menu.
    if (!index.isValid())
        return;
    // Selects the feed first, because the menu of the "All Unread" row works on the selection.
    _feedView->setCurrentIndex(index);
    QMenu* menu = makeFeedMenu(*this, _feedModel->feedAt(_feedProxy->mapToSource(index)), _feedView);
    // The position is relative to the viewport, not to the view with its header. popup() returns
    // at once and the menu deletes itself when closed.
    menu->popup(_feedView->viewport()->mapToGlobal(position));
}

void RSSShelfController::showArticleMenu(const QPoint& position)
{
    const QModelIndex index = _articleView->indexAt(position);
    if (!index.isValid())
        return;
    // The menu's entries act on the selected article, so the clicked one has to become that before
    // the menu is built.
    _articleView->setCurrentIndex(index);
    if (const RSSItem* item = selectedItem())
        makeArticleMenu(*this, *item, _articleView)->popup(_articleView->viewport()->mapToGlobal(position));
}

// Takes an index of the feed model, not of the proxy; an invalid one leaves the selection alone.
void RSSShelfController::selectFeedRow(const QModelIndex& sourceIndex)
{
    if (_feedView && sourceIndex.isValid())
        _feedView->setCurrentIndex(_feedProxy->mapFromSource(sourceIndex));
}

void RSSShelfController::restoreSelectedFeed()
{
    const QString chosen = FeedShelfSettings::selectedFeed();
    // The first start opens on what is new.
    if (chosen.isEmpty() || chosen == FeedShelfSettings::allUnread) {
        selectFeedRow(_feedModel->allUnreadIndex());
        return;
    }
    // If the remembered feed is no longer there, nothing is selected and the article list stays
    // empty.
    for (const RSSFeed* feed : _feedModel->feeds()) {
        // Kept as shown, so the settings file holds no password; older
        // settings hold the address in full.
        if (shownFeedAddress(*feed) == chosen || toQString(feed->feedURL()) == chosen) {
            selectFeedRow(_feedModel->indexOfFeed(feed->rowID()));
            return;
        }
    }
}

void RSSShelfController::showWelcomeWhenEmpty()
{
    const bool empty = _feedModel->feeds().empty();
    // Page 0 is for a shelf without feeds, page 1 for the lists. Searching and marking are
    // switched off along with the lists.
    if (_contentStack)
        _contentStack->setCurrentIndex(empty ? 0 : 1);
    if (_searchField)
        _searchField->setEnabled(!empty);
    if (_markAllReadButton)
        _markAllReadButton->setEnabled(!empty);
}

void RSSShelfController::refresh()
{
    if (!_context)
        return;
    // The objects are brought up to date before the models read them; reloadModels() alone would
    // compare old values.
    _context->refreshAllObjects();
    reloadModels();
}

void RSSShelfController::reloadModels()
{
    const RSSFeed* feed = selectedFeed();
    const bool allUnread = isAllUnreadSelected();
    const RSSItem* item = selectedItem();
    // Row IDs are taken before the reload because the objects may be replaced by it. 0 stands for
    // no selection.
    const std::int64_t feedRow = feed ? feed->rowID() : 0;
    const std::int64_t itemRow = item ? item->rowID() : 0;

    {
        // Lasts for this block, so the passing selection changes inside it do not store a feed,
        // redraw the preview or restart the pause.
        const QScopedValueRollback reloading(_reloading, true);
        _feedModel->reload();
        const QModelIndex feedIndex = allUnread ? _feedModel->allUnreadIndex() : _feedModel->indexOfFeed(feedRow);
        // The current row is set again just when it differs, which spares the view a needless
        // change.
        if (_feedView && feedIndex.isValid() && _feedView->currentIndex().row() != _feedProxy->mapFromSource(feedIndex).row())
            selectFeedRow(feedIndex);
        // For "All Unread" or an unchanged feed object the list is reloaded in place. A replaced
        // or vanished feed goes through setFeed(), with null for one that has gone.
        if (allUnread)
            _articleModel->reload();
        else if (RSSFeed* shown = _feedModel->feedAt(feedIndex); shown != _articleModel->feed())
            _articleModel->setFeed(shown);
        else
            _articleModel->reload();
        // Looked up after the article model has its new rows, as earlier indexes no longer count.
        const QModelIndex itemIndex = _articleProxy->mapFromSource(_articleModel->indexOfItem(itemRow));
        if (_articleView && itemIndex.isValid() && _articleView->currentIndex().row() != itemIndex.row())
            _articleView->setCurrentIndex(itemIndex);
    }
    // The reload may have brought the first feed or taken away the last.
    showWelcomeWhenEmpty();
    // While the same article object stays selected, the preview is left alone, so a refresh does
    // not disturb someone reading.
    if (selectedItem() != item)
        showPreview();
}
