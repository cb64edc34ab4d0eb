#pragma once

#include "platform/ui/columnbrowser.h"
#include "platform/ui/event.h"
#include "platform/ui/imageview.h"
#include "platform/ui/outlineview.h"
#include "platform/ui/splitview.h"
#include "platform/ui/tabview.h"
#include "shelf/tnshelf.h"
#include "utility/appkit/bkbutton.h"
#include "utility/appkit/bkmenubutton.h"
#include "utility/appkit/bktreecontroller.h"
#include "utility/appkit/bkviews.h"

#include <QCheckBox>
#include <QPointer>

class BookmarkShelfState;

// The bookmark shelf: the host's bookmark tree in an outline or a column
// browser, a detail view of the selected bookmark below it, bookmarks opened
// through the host's browser controller, context menus and drag-out.
//
// The views come from the shelf's nib, which also shows the tree
// controller's content in both views, makes the outline's selection the
// controller's, and makes the shelf the delegate of the outline, the column
// browser and the split view.
class TNSafariBookmarkShelf : public TNShelf,
                              public platform::OutlineViewDelegate,
                              public platform::ColumnBrowserDelegate,
                              public platform::SplitViewDelegate,
                              public BKMenuButtonDelegate,
                              public BKTreeControllerDelegate {
    Q_OBJECT
    // Outlets the nib connects.
    Q_PROPERTY(BKTreeController* _bookmarkTreeController READ bookmarkTreeController WRITE setBookmarkTreeController)
    Q_PROPERTY(BKSplitView* _splitView READ splitView WRITE setSplitView)
    Q_PROPERTY(platform::TabView* _tabView READ tabView WRITE setTabView)
    Q_PROPERTY(platform::OutlineView* _outlineView READ outlineView WRITE setOutlineView)
    Q_PROPERTY(platform::ColumnBrowser* _browser READ browser WRITE setBrowser)
    Q_PROPERTY(BKScrollView* _scrollView READ scrollView WRITE setScrollView)
    Q_PROPERTY(BKColoredView* _bookmarkView READ bookmarkView WRITE setBookmarkView)
    Q_PROPERTY(BKColoredView* _folderView READ folderView WRITE setFolderView)
    Q_PROPERTY(BKTextField* _folderTitleTextField READ folderTitleTextField WRITE setFolderTitleTextField)
    Q_PROPERTY(QCheckBox* _folderAutoTabCheckBox READ folderAutoTabCheckBox WRITE setFolderAutoTabCheckBox)
    Q_PROPERTY(BKColoredView* _javaScriptView READ javaScriptView WRITE setJavaScriptView)
    Q_PROPERTY(BKColoredView* _smartView READ smartView WRITE setSmartView)

public:
    TNSafariBookmarkShelf();
    // Gives up the four bar views, then the base's teardown.
    ~TNSafariBookmarkShelf() override;

    TNShelf* initWithBundle(std::unique_ptr<platform::Bundle> bundle) override;
    // Builds the bar and sets up the nib's objects.
    void didLoad() override;
    // The table button, the browser button, the divider, the context button.
    std::optional<QList<QWidget*>> rightBarButtons() override;

    // The tree controller's selected bookmarks, in the order of the tree.
    QList<QObject*> selectedBookmarks() const;

    // 1: the outline view; 2: the column browser; other values keep the
    // buttons as they are. Then shows the view the buttons stand for.
    Q_INVOKABLE void setDisplayStyle(int displayStyle);
    void _updateDisplayStyle();
    // Puts the detail view of the selected bookmark in the lower pane.
    void _updateLowerView();

    // The least height of the JavaScript detail view, shared by every shelf:
    // the height the last loaded nib gave that view.
    static float _javaScriptViewMinHeight;

    // Opening bookmarks: each acts on the current selection.
    static QList<int> contextMenuTags(bool oneBookmark, bool isFolder, bool selectNewTabs, bool shiftHeld);
    QMenu* _contextMenuForViewEvent(platform::OutlineView* view, const platform::Event& event);

    // platform::OutlineViewDelegate
    void outlineViewWillDisplayCellForTableColumnItem(platform::OutlineView* outlineView, platform::Cell* cell,
                                                      platform::TableColumn* tableColumn,
                                                      const QModelIndex& item) override;
    void outlineViewSelectionDidChange(QObject* notificationObject) override;
    QMenu* outlineViewMenuForEvent(platform::OutlineView* outlineView, const platform::Event& event) override;
    // The column browser's row count: 0 for every column, since its rows
    // come from the tree controller.
    int browserNumberOfRowsInColumn(platform::ColumnBrowser* browser, int column);
    // platform::ColumnBrowserDelegate
    void browserWillDisplayCellAtRowColumn(platform::ColumnBrowser* browser, platform::Cell* cell, int row,
                                           int column) override;
    // platform::SplitViewDelegate
    qreal splitViewConstrainMaxCoordinateOfSubviewAt(platform::SplitView* splitView, qreal proposedMaximumPosition,
                                                     int dividerIndex) override;
    // BKMenuButtonDelegate
    QMenu* menuButtonMenuForEvent(BKMenuButton* menuButton, const platform::Event& event) override;
    // BKTreeControllerDelegate
    void bkTreeControllerOutlineViewWriteItemsToPasteboard(BKTreeController* treeController,
                                                           platform::OutlineView* outlineView,
                                                           const QList<QObject*>& items,
                                                           QMimeData* pasteboard) override;

    // The bar views, while they live.
    BKButton* tableButton() const { return _tableButton; }
    BKButton* browserButton() const { return _browserButton; }
    platform::ImageView* dividerView() const { return _dividerViewView; }
    BKMenuButton* contextButton() const { return _contextButton; }

    // Outlets.
    BKTreeController* bookmarkTreeController() const { return _bookmarkTreeController; }
    void setBookmarkTreeController(BKTreeController* controller) { _bookmarkTreeController = controller; }
    BKSplitView* splitView() const { return _splitView; }
    void setSplitView(BKSplitView* view) { _splitView = view; }
    platform::TabView* tabView() const { return _tabView; }
    void setTabView(platform::TabView* view) { _tabView = view; }
    platform::OutlineView* outlineView() const { return _outlineView; }
    void setOutlineView(platform::OutlineView* view) { _outlineView = view; }
    platform::ColumnBrowser* browser() const { return _browser; }
    void setBrowser(platform::ColumnBrowser* view) { _browser = view; }
    BKScrollView* scrollView() const { return _scrollView; }
    void setScrollView(BKScrollView* view) { _scrollView = view; }
    BKColoredView* bookmarkView() const { return _bookmarkView; }
    void setBookmarkView(BKColoredView* view) { _bookmarkView = view; }
    BKColoredView* folderView() const { return _folderView; }
    void setFolderView(BKColoredView* view) { _folderView = view; }
    BKTextField* folderTitleTextField() const { return _folderTitleTextField; }
    void setFolderTitleTextField(BKTextField* field) { _folderTitleTextField = field; }
    QCheckBox* folderAutoTabCheckBox() const { return _folderAutoTabCheckBox; }
    void setFolderAutoTabCheckBox(QCheckBox* box) { _folderAutoTabCheckBox = box; }
    BKColoredView* javaScriptView() const { return _javaScriptView; }
    void setJavaScriptView(BKColoredView* view) { _javaScriptView = view; }
    BKColoredView* smartView() const { return _smartView; }
    void setSmartView(BKColoredView* view) { _smartView = view; }

public slots:
    // The action of both display buttons.
    void selectDisplayAction(QObject* sender);
    // Lays the JavaScript detail view out against the lower pane.
    void scrollViewBondsChanged(QObject* notificationObject);

    void openBookmarkAction(QObject* sender);
    void openBookmarkInNewWindowAction(QObject* sender);
    void openBookmarkInNewBackgroundTabAction(QObject* sender);
    void openBookmarkInNewTabAction(QObject* sender);
    void openBookmarkInTabsAction(QObject* sender);
    void openBookmarkInNewBackgroundWindowAction(QObject* sender);

signals:
    // The display style was shown again (after setDisplayStyle).
    void displayStyleDidChange();

private:
    // The first selected bookmark when it is no folder, for the actions
    // that open one bookmark.
    QObject* firstSelectedPage() const;

    QPointer<BKButton> _tableButton;
    QPointer<BKButton> _browserButton;
    QPointer<platform::ImageView> _dividerViewView;
    QPointer<BKMenuButton> _contextButton;
    QPointer<BKTreeController> _bookmarkTreeController;
    QPointer<BKSplitView> _splitView;
    QPointer<platform::TabView> _tabView;
    QPointer<platform::OutlineView> _outlineView;
    QPointer<platform::ColumnBrowser> _browser;
    QPointer<BKScrollView> _scrollView;
    QPointer<BKColoredView> _bookmarkView;
    QPointer<BKColoredView> _folderView;
    QPointer<BKTextField> _folderTitleTextField;
    QPointer<QCheckBox> _folderAutoTabCheckBox;
    QPointer<BKColoredView> _javaScriptView;
    QPointer<BKColoredView> _smartView;

    // What a person expects beyond the shelf's own behaviour: search, and
    // the state remembered across runs.
    BookmarkShelfState* _state = nullptr;
};
