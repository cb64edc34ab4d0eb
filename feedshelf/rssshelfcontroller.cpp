#include "rssshelfcontroller.h"

#include "feedparsing/rssfeedparser.h"
#include "feedshelf/articlebookmark.h"
#include "feedshelf/articlelistmodel.h"
#include "feedshelf/articlepreview.h"
#include "feedshelf/feedlistmodel.h"
#include "feedshelf/storewatcher.h"
#include "feedstore/managedobjectcontext.h"
#include "feedstore/persistentstorecoordinator.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "platform/errorpresentation.h"
#include "shelf/tnshelf.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>

#include <set>

namespace {

QString toQString(const std::optional<std::string>& value)
{
    return value ? QString::fromStdString(*value) : QString();
}

} // namespace

RSSShelfController::RSSShelfController(TNShelf* shelf, QWidget* mainView, ManagedObjectContext* context)
    : QObject(mainView)
    , _shelf(shelf)
    , _context(context)
    , _feedModel(new FeedListModel(context, this))
    , _articleModel(new ArticleListModel(this))
    , _feedView(mainView->findChild<QTreeView*>(QStringLiteral("_feedView")))
    , _articleView(mainView->findChild<QTreeView*>(QStringLiteral("_articleView")))
    , _searchField(mainView->findChild<QLineEdit*>(QStringLiteral("_searchField")))
    , _markAllReadButton(mainView->findChild<QPushButton*>(QStringLiteral("_markAllReadButton")))
    , _previewTitle(mainView->findChild<QLabel*>(QStringLiteral("_previewTitle")))
    , _previewDetails(mainView->findChild<QLabel*>(QStringLiteral("_previewDetails")))
    , _previewLink(mainView->findChild<QLabel*>(QStringLiteral("_previewLink")))
    , _previewText(mainView->findChild<RSSArticlePreview*>(QStringLiteral("_previewText")))
{
    if (_feedView) {
        _feedView->setModel(_feedModel);
        _feedView->header()->setStretchLastSection(false);
        _feedView->header()->setSectionResizeMode(FeedListModel::TitleColumn, QHeaderView::Stretch);
        _feedView->header()->setSectionResizeMode(FeedListModel::UnreadColumn, QHeaderView::ResizeToContents);
        connect(_feedView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &RSSShelfController::feedSelectionChanged);
    }
    if (_articleView) {
        _articleView->setModel(_articleModel);
        _articleView->header()->setStretchLastSection(false);
        _articleView->header()->setSectionResizeMode(ArticleListModel::TitleColumn, QHeaderView::Stretch);
        _articleView->header()->setSectionResizeMode(ArticleListModel::DateColumn, QHeaderView::ResizeToContents);
        connect(_articleView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (!_reloading)
                showPreview();
        });
        // Return or a double click.
        connect(_articleView, &QAbstractItemView::activated, this, &RSSShelfController::openArticle);
    }
    if (_searchField)
        connect(_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
            _reloading = true;
            const RSSItem* item = selectedItem();
            const std::int64_t itemRow = item ? item->rowID() : 0;
            _articleModel->setTitleFilter(text);
            if (_articleView && itemRow != 0)
                _articleView->setCurrentIndex(_articleModel->indexOfItem(itemRow));
            _reloading = false;
            showPreview();
        });
    if (_markAllReadButton)
        connect(_markAllReadButton, &QPushButton::clicked, this, &RSSShelfController::markAllAsRead);
    if (_previewText)
        connect(_previewText, &QTextBrowser::anchorClicked, this, &RSSShelfController::openLinkInText);
    if (_previewLink) {
        _previewLink->setOpenExternalLinks(false);
        connect(_previewLink, &QLabel::linkActivated, this, [this](const QString& link) { openLink(QUrl(link), QString()); });
    }

    if (_context && _context->persistentStoreCoordinator() && _context->persistentStoreCoordinator()->hasStore()) {
        _watcher = new StoreWatcher(QString::fromStdString(_context->persistentStoreCoordinator()->storePath()), this);
        connect(_watcher, &StoreWatcher::storeChanged, this, &RSSShelfController::refresh);
    }
    showPreview();
}

RSSShelfController::~RSSShelfController() = default;

RSSFeed* RSSShelfController::selectedFeed() const
{
    if (!_feedView)
        return nullptr;
    const QModelIndexList rows = _feedView->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : _feedModel->feedAt(rows.first());
}

RSSItem* RSSShelfController::selectedItem() const
{
    if (!_articleView)
        return nullptr;
    const QModelIndexList rows = _articleView->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : _articleModel->itemAt(rows.first());
}

void RSSShelfController::feedSelectionChanged()
{
    if (_reloading)
        return;
    _articleModel->setFeed(selectedFeed());
    showPreview();
}

void RSSShelfController::showPreview()
{
    const RSSItem* item = selectedItem();
    if (_previewTitle)
        _previewTitle->setText(item ? toQString(item->title()) : QString());
    if (_previewDetails) {
        QStringList details;
        if (item && item->date())
            details << articleDateText(*item);
        if (item && item->author() && !item->author()->empty())
            details << toQString(item->author());
        _previewDetails->setText(details.join(QStringLiteral(" \u00b7 ")));
    }
    if (_previewLink) {
        const QString link = item ? toQString(item->link()) : QString();
        _previewLink->setText(link.isEmpty() ? QString()
                                             : QStringLiteral("<a href=\"%1\">%2</a>")
                                                   .arg(link.toHtmlEscaped(), link.toHtmlEscaped()));
    }
    if (_previewText) {
        if (item)
            _previewText->setHtml(toQString(item->content()));
        else
            _previewText->clear();
    }
}

void RSSShelfController::openLink(const QUrl& url, const QString& title)
{
    TNBrowserController* browser = _shelf ? _shelf->browserController() : nullptr;
    if (!browser || !url.isValid() || url.isEmpty())
        return;
    const QString urlString = url.toString();
    _bookmark = std::make_unique<RSSArticleBookmark>(urlString, title.isEmpty() ? urlString : title);
    browser->openInNewTabBookmark(_bookmark.get());
}

// Links in an article's text are relative to the article; only web
// addresses leave the shelf.
void RSSShelfController::openLinkInText(const QUrl& url)
{
    const RSSItem* item = selectedItem();
    const QUrl resolved = item ? QUrl(toQString(item->link())).resolved(url) : url;
    const QString scheme = resolved.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        openLink(resolved, QString());
}

void RSSShelfController::openArticle(const QModelIndex& index)
{
    RSSItem* item = _articleModel->itemAt(index.sibling(index.row(), 0));
    if (!item || item->isDeleted())
        return;
    if (item->link() && !item->link()->empty())
        openLink(QUrl(toQString(item->link())), toQString(item->title()));
    markRead({item});
}

void RSSShelfController::markAllAsRead()
{
    if (!_context)
        return;
    std::vector<RSSFeed*> feeds;
    if (RSSFeed* feed = selectedFeed())
        feeds.push_back(feed);
    else
        feeds = _context->fetchFeeds();
    std::vector<RSSItem*> items;
    for (RSSFeed* feed : feeds) {
        for (RSSItem* item : feed->items().allObjects()) {
            if (!item->isRead())
                items.push_back(item);
        }
    }
    markRead(items);
}

void RSSShelfController::markRead(const std::vector<RSSItem*>& items)
{
    if (!_context || items.empty())
        return;
    // Counts as the file holds them now, so the recount below sees every
    // change the mark makes, whatever another process saved meanwhile.
    _context->refreshAllObjects();
    std::set<RSSFeed*> feeds;
    for (RSSItem* item : items) {
        if (item->isDeleted() || item->isRead())
            continue;
        item->setIsRead(true);
        if (item->channel())
            feeds.insert(item->channel());
    }
    for (RSSFeed* feed : feeds)
        RSSFeedParser::updateNumberOfUnreadArticles(*feed);
    save();
    reloadModels();
}

void RSSShelfController::save()
{
    platform::Error error;
    if (!_context->save(error))
        platform::presentError(error);
}

void RSSShelfController::refresh()
{
    if (!_context)
        return;
    _context->refreshAllObjects();
    reloadModels();
}

void RSSShelfController::reloadModels()
{
    const RSSFeed* feed = selectedFeed();
    const RSSItem* item = selectedItem();
    const std::int64_t feedRow = feed ? feed->rowID() : 0;
    const std::int64_t itemRow = item ? item->rowID() : 0;

    _reloading = true;
    _feedModel->reload();
    const QModelIndex feedIndex = _feedModel->indexOfFeed(feedRow);
    if (_feedView && feedIndex.isValid() && _feedModel->feedAt(feedIndex) != selectedFeed())
        _feedView->setCurrentIndex(feedIndex);
    if (RSSFeed* shown = _feedModel->feedAt(feedIndex); shown != _articleModel->feed())
        _articleModel->setFeed(shown);
    else
        _articleModel->reload();
    const QModelIndex itemIndex = _articleModel->indexOfItem(itemRow);
    if (_articleView && itemIndex.isValid() && _articleModel->itemAt(itemIndex) != selectedItem())
        _articleView->setCurrentIndex(itemIndex);
    _reloading = false;
    if (selectedItem() != item)
        showPreview();
}
