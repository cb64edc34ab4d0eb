#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class ArticleListModel;
class ArticleSortProxyModel;
class FeedListModel;
class FeedSortProxyModel;
class ManagedObjectContext;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPoint;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTreeView;
class QUrl;
class QWidget;
class RSSArticleBookmark;
class RSSArticlePreview;
class RSSFeed;
class RSSItem;
class StoreWatcher;
class TNShelf;

// Connects the feed shelf's nib to the feed store: fills the views, saves
// what the person does at once, and follows what other processes store.
// It belongs to the main view and goes with it; its object name is
// "RSSShelfController", for a host that listens to refreshRequested.
class RSSShelfController : public QObject {
    Q_OBJECT

public:
    RSSShelfController(TNShelf* shelf, QWidget* mainView, ManagedObjectContext* context);
    ~RSSShelfController() override;

    FeedListModel* feedModel() const { return _feedModel; }
    ArticleListModel* articleModel() const { return _articleModel; }

    // Nothing when "All Unread" or no feed is chosen.
    RSSFeed* selectedFeed() const;
    bool isAllUnreadSelected() const;
    RSSItem* selectedItem() const;

public slots:
    // Hands the article to the browser, then marks it read and saves.
    void openArticle(const QModelIndex& index);
    void openSelectedArticle(bool inBackground = false);
    // The selected feed's articles, or every feed's when "All Unread" or
    // none is selected.
    void markAllAsRead();
    void markFeedRead(RSSFeed* feed);
    void setSelectedArticleRead(bool read);
    void toggleSelectedArticleRead();
    void copySelectedArticleLink();
    // A feed's web site, in the browser.
    void openSite(const QUrl& url, const QString& title);
    // Asks first; unsubscribes when the person agrees.
    void askToUnsubscribe(RSSFeed* feed);
    void selectNextArticle();
    void selectPreviousArticle();
    // The next unread article of the list, else of the next feed with any.
    void selectNextUnreadArticle();
    // One page of the preview, or the next unread article at its end.
    void pageOrSelectNextUnread();
    // Reads what other processes stored and shows it, keeping the selection.
    void refresh();

signals:
    // The person asked for the feeds to be fetched (R).
    void refreshRequested();

private:
    void setUpViews();
    void feedSelectionChanged();
    void articleSelectionChanged();
    void markSelectedReadAfterPause();
    void showPreview();
    void showFeedMenu(const QPoint& position);
    void showArticleMenu(const QPoint& position);
    void openLink(const QUrl& url, const QString& title, bool inBackground = false);
    void openLinkInText(const QUrl& url);
    void setRead(const std::vector<RSSItem*>& items, bool read);
    void markRead(const std::vector<RSSFeed*>& feeds);
    void unsubscribeNow(std::int64_t feedRow);
    bool selectArticleRow(int row);
    bool selectFirstUnreadFrom(int row);
    void selectFeedRow(const QModelIndex& sourceIndex);
    void restoreSelectedFeed();
    void showWelcomeWhenEmpty();
    // Keeps the selected feed and article across a reload of the models.
    void reloadModels();

    QPointer<TNShelf> _shelf;
    ManagedObjectContext* _context;
    FeedListModel* _feedModel;
    FeedSortProxyModel* _feedProxy;
    ArticleListModel* _articleModel;
    ArticleSortProxyModel* _articleProxy;
    StoreWatcher* _watcher = nullptr;
    // Marks the selected article read once the selection has rested.
    QTimer* _markReadTimer;
    RSSItem* _pendingReadMark = nullptr;

    QWidget* _mainView;
    QTreeView* _feedView;
    QTreeView* _articleView;
    QLineEdit* _searchField;
    QPushButton* _markAllReadButton;
    QStackedWidget* _contentStack;
    QSplitter* _splitter;
    QLabel* _previewTitle;
    QLabel* _previewDetails;
    QLabel* _previewLink;
    QAbstractButton* _loadImagesButton;
    RSSArticlePreview* _previewText;

    // The last bookmark handed to the browser, kept alive until the next.
    std::unique_ptr<RSSArticleBookmark> _bookmark;
    // Set for the scope of a reload or a search: the selection changes then
    // are not the person's.
    bool _reloading = false;
};
