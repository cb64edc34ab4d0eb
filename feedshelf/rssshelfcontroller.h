#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class ArticleListModel;
class FeedListModel;
class ManagedObjectContext;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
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
// It belongs to the main view and goes with it.
class RSSShelfController : public QObject {
    Q_OBJECT

public:
    RSSShelfController(TNShelf* shelf, QWidget* mainView, ManagedObjectContext* context);
    ~RSSShelfController() override;

    FeedListModel* feedModel() const { return _feedModel; }
    ArticleListModel* articleModel() const { return _articleModel; }

    RSSFeed* selectedFeed() const;
    RSSItem* selectedItem() const;

public slots:
    // Hands the article to the browser, then marks it read and saves.
    void openArticle(const QModelIndex& index);
    // The selected feed's articles, or every feed's when none is selected.
    void markAllAsRead();
    // Reads what other processes stored and shows it, keeping the selection.
    void refresh();

private:
    void feedSelectionChanged();
    void showPreview();
    void openLink(const QUrl& url, const QString& title);
    void openLinkInText(const QUrl& url);
    void markRead(const std::vector<RSSItem*>& items);
    void save();
    // Keeps the selected feed and article across a reload of the models.
    void reloadModels();

    QPointer<TNShelf> _shelf;
    ManagedObjectContext* _context;
    FeedListModel* _feedModel;
    ArticleListModel* _articleModel;
    StoreWatcher* _watcher = nullptr;

    QTreeView* _feedView;
    QTreeView* _articleView;
    QLineEdit* _searchField;
    QPushButton* _markAllReadButton;
    QLabel* _previewTitle;
    QLabel* _previewDetails;
    QLabel* _previewLink;
    RSSArticlePreview* _previewText;

    // The last bookmark handed to the browser, kept alive until the next.
    std::unique_ptr<RSSArticleBookmark> _bookmark;
    bool _reloading = false;
};
