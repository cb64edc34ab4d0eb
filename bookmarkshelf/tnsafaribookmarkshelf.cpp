/*
 * Sets up the bookmark shelf after its nib has loaded and keeps its panes in step with the display
 * style and the selection. didLoad makes the bar views, wires the nib's views and the tree
 * controller, and creates the saved-state helper last, so the style set during loading is not
 * saved as a choice. The style lives in the selected states of two buttons: setDisplayStyle sets
 * them, _updateDisplayStyle reads them, shows the matching tab and signals. _updateLowerView puts
 * the view for the selected bookmark's type into the scroll view.
 */
#include "bookmarkshelf/tnsafaribookmarkshelf.h"

#include "bookmarkshelf/bookmarkshelfstate.h"
#include "platform/ui/bundle.h"
#include "platform/ui/classregistry.h"
#include "sharedconstants/tnsharedconstants.h"
#include "utility/appkit/braskappkit.h"

#include <QFontDatabase>

// Stands until didLoad replaces it with the height of the loaded view. Being static, it is one
// value for all shelves: the last one loaded sets it.
float TNSafariBookmarkShelf::_javaScriptViewMinHeight = 100.0f;

namespace {

// Shared by the buttons and the divider, so that the bar's views are equally high.
constexpr int barHeight = 19;

// A missing button counts as not selected, which lets _updateDisplayStyle fall back to the outline
// when there are no buttons.
bool isSelected(const BKButton* button)
{
    return button && button->isSelected();
}

// Without a bundle the icon is null, and the button is still made.
QIcon imageNamed(const platform::Bundle* bundle, const char* name)
{
    return bundle ? bundle->imageNamed(QString::fromLatin1(name)) : QIcon();
}

// A bar button made by class name: a library without the class leaves the
// field empty.
template <class Button>
Button* makeBarButton(const platform::Bundle* bundle, QObject* target, const char* className, int width,
                      const char* image, const char* selectedImage)
{
    auto* button = platform::objectOfClassNamed<Button>(QString::fromLatin1(className));
    if (!button)
        return nullptr;
    button->initWithFrame(QRect(0, 0, width, barHeight));
    button->setButtonType(5);
    button->setBezelStyle(2);
    button->setBordered(false);
    button->setImage(imageNamed(bundle, image));
    button->setSelectedImage(imageNamed(bundle, selectedImage));
    // The action is left to the caller: the style buttons get one, the context button has a
    // delegate for its menu instead.
    button->setTarget(target);
    return button;
}

} // namespace

TNSafariBookmarkShelf::TNSafariBookmarkShelf()
{
    // The nib and the bar name BraskAppKit's classes; they must be known
    // before any of them is made.
    registerBraskAppKitClasses();
}

TNSafariBookmarkShelf::~TNSafariBookmarkShelf()
{
    // The host may have put the bar views in a bar of its own that is gone
    // already; those left are ours to give up.
    delete _tableButton.data();
    // Cleared after the delete, so that nothing run later in the destruction finds the old
    // address.
    _tableButton = nullptr;
    delete _browserButton.data();
    _browserButton = nullptr;
    delete _dividerViewView.data();
    _dividerViewView = nullptr;
    delete _contextButton.data();
    _contextButton = nullptr;
}

TNShelf* TNSafariBookmarkShelf::initWithBundle(std::unique_ptr<platform::Bundle> bundle)
{
    return TNShelf::initWithBundle(std::move(bundle));
}

void TNSafariBookmarkShelf::didLoad()
{
    // 1, 2: the buttons of the two display styles.
    _tableButton = makeBarButton<BKButton>(_bundle.get(), this, "BKButton", 25, "shelfTableView", "shelfPressedBackground");
    if (_tableButton) {
        _tableButton->setAction("selectDisplayAction");
        _tableButton->setObjectName(QStringLiteral("_tableButton"));
        _tableButton->setToolTip(tr("Show as Outline"));
    }
    _browserButton = makeBarButton<BKButton>(_bundle.get(), this, "BKButton", 25, "shelfNodeBrowser", "shelfPressedBackground");
    if (_browserButton) {
        _browserButton->setAction("selectDisplayAction");
        _browserButton->setObjectName(QStringLiteral("_browserButton"));
        _browserButton->setToolTip(tr("Show in Columns"));
    }
    // 3: the divider.
    _dividerViewView = new platform::ImageView;
    _dividerViewView->setGeometry(0, 0, 2, barHeight);
    _dividerViewView->setFixedSize(2, barHeight);
    _dividerViewView->setImage(imageNamed(_bundle.get(), "shelfBarDivider"));
    _dividerViewView->setObjectName(QStringLiteral("_dividerViewView"));
    // 4: the context button; its menu comes through its delegate.
    _contextButton = makeBarButton<BKMenuButton>(_bundle.get(), this, "BKMenuButton", 31, "shelfContext",
                                              "shelfPressedBackgroundL");
    if (_contextButton) {
        _contextButton->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        _contextButton->setDelegate(this);
        _contextButton->setObjectName(QStringLiteral("_contextButton"));
        _contextButton->setToolTip(tr("Open the Selected Bookmarks"));
    }

    // 5: the outline view.
    if (_outlineView) {
        _outlineView->setDoubleAction("openBookmarkAction");
        _outlineView->setTarget(this);
        _outlineView->setAutoresizesOutlineColumn(false);
    }
    // 6: the column browser.
    if (_browser) {
        _browser->setBorderType(0);
        _browser->setDoubleAction("openBookmarkAction");
        _browser->setTarget(this);
    }
    // 7: the title column draws icons.
    if (platform::TableColumn* column =
            _outlineView ? _outlineView->tableColumnWithIdentifier(QStringLiteral("title")) : nullptr) {
        const platform::Cell* oldCell = column->dataCell();
        if (auto* cell = platform::objectOfClassNamed<platform::Cell>(QStringLiteral("BKImageTextFieldCell"))) {
            // The font is copied before setDataCell puts the new cell in the old one's place; the
            // title column keeps its look.
            if (oldCell)
                cell->setFont(oldCell->font());
            column->setDataCell(cell);
        }
    }
    // 8: the split view.
    if (_splitView)
        _splitView->setSplitType(1);
    // 9: siblings in ascending "index" order; the shelf writes drags.
    if (_bookmarkTreeController) {
        _bookmarkTreeController->setSortDescriptors({{QStringLiteral("index"), true}});
        _bookmarkTreeController->setIndexKeyPath(QStringLiteral("index"));
        _bookmarkTreeController->setDelegate(this);
        // Comes after the sort order, the index key and the delegate, so that all three are in
        // place when the content is prepared.
        _bookmarkTreeController->prepareContent();
    }
    // 10: the outline first.
    setDisplayStyle(1);
    // 11, 12: the lower pane tells when it changes size.
    if (_scrollView) {
        _scrollView->setPostsBoundsChangedNotifications(true);
        _scrollView->setPostsFrameChangedNotifications(true);
        // Either change can alter the room for the JavaScript view, so both signals lead to the
        // same slot.
        connect(_scrollView, &platform::ScrollView::boundsDidChange, this, &TNSafariBookmarkShelf::scrollViewBondsChanged);
        connect(_scrollView, &platform::ScrollView::frameDidChange, this, &TNSafariBookmarkShelf::scrollViewBondsChanged);
    }
    // 13: the nib's height of the JavaScript view is its least height.
    if (_javaScriptView)
        _javaScriptViewMinHeight = static_cast<float>(_javaScriptView->height());
    // 14.
    _updateLowerView();

    // Beyond the shelf's own set-up: the search field and what the person
    // left the shelf like last time.
    if (QWidget* view = mainView())
        _state = new BookmarkShelfState(this, view);
}

// The order here is the order in the list: outline button, column button, divider, context button.
// Views that are missing are left out; the result holds a list even when that list is empty.
std::optional<QList<QWidget*>> TNSafariBookmarkShelf::rightBarButtons()
{
    QList<QWidget*> views;
    for (QWidget* view : std::initializer_list<QWidget*>{_tableButton, _browserButton, _dividerViewView, _contextButton}) {
        if (view)
            views.append(view);
    }
    return views;
}

// Asks the tree controller rather than a view, so callers need not know which display style is
// showing. Without a controller the list is empty.
QList<QObject*> TNSafariBookmarkShelf::selectedBookmarks() const
{
    return _bookmarkTreeController ? _bookmarkTreeController->selectedObjects() : QList<QObject*>();
}

void TNSafariBookmarkShelf::selectDisplayAction(QObject* sender)
{
    // The test for null matters: a null sender would equal the empty pointer of a missing button
    // and switch the style.
    if (sender && sender == _tableButton)
        setDisplayStyle(1);
    if (sender && sender == _browserButton)
        setDisplayStyle(2);
}

// Only 1 and 2 touch the buttons. Any other value, such as 0, leaves the style as it is, but the
// views are still laid out again and the signal is sent.
void TNSafariBookmarkShelf::setDisplayStyle(int displayStyle)
{
    if (displayStyle == 1 || displayStyle == 2) {
        if (_tableButton)
            _tableButton->setSelected(displayStyle == 1);
        if (_browserButton)
            _browserButton->setSelected(displayStyle == 2);
    }
    _updateDisplayStyle();
}

void TNSafariBookmarkShelf::_updateDisplayStyle()
{
    if (_tabView) {
        const QRect bounds = _tabView->bounds();
        // The columns show only when the browser button alone is selected; both, neither or
        // missing buttons give the outline. BookmarkShelfState::saveDisplayStyle reads the buttons
        // by the same rule, so the two must change together.
        if (isSelected(_tableButton) || !isSelected(_browserButton)) {
            _tabView->selectTabViewItemWithIdentifier(QStringLiteral("outline"));
            if (_outlineView)
                _outlineView->setGeometry(bounds);
        } else {
            _tabView->selectTabViewItemWithIdentifier(QStringLiteral("browser"));
            if (_browser)
                _browser->setGeometry(bounds);
        }
    }
    // Sent on every call, even when the style is the same or there is no tab view, so a listener
    // has to compare for itself.
    emit displayStyleDidChange();
}

void TNSafariBookmarkShelf::_updateLowerView()
{
    if (!_scrollView)
        return;
    const QSize contentSize = _scrollView->contentSize();
    const QList<QObject*> bookmarks = selectedBookmarks();
    if (bookmarks.isEmpty()) {
        _scrollView->setDocumentView(nullptr);
        return;
    }
    // With several bookmarks selected the pane keeps the view it had; only an empty selection
    // clears it.
    if (bookmarks.size() > 1)
        return;

    const QString type = bookmarks.first()->property("type").toString();
    // Stays null for the root and for a type that no test below matches, and the pane is then
    // emptied.
    QWidget* chosen = nullptr;
    if (type == TNBookmarkTypeHTML)
        chosen = _bookmarkView;
    // The root holds the others but has no page of its own to show.
    if (TNBookmarkTypeIsFolder(type) && type != TNBookmarkTypeRoot)
        chosen = _folderView;
    if (type == TNBookmarkTypeJavaScript)
        chosen = _javaScriptView;
    if (type == TNBookmarkTypeSmart)
        chosen = _smartView;

    // Going from one bookmark to another of the same kind leaves the view in place, without
    // resizing or setting it again.
    if (chosen != _scrollView->documentView()) {
        // The width is fitted to the pane while the height stays the view's own.
        if (chosen)
            chosen->setGeometry(0, 0, contentSize.width(), chosen->height());
        _scrollView->setDocumentView(chosen);
    }
    // Has to follow setDocumentView: scrollViewBondsChanged returns at once unless the JavaScript
    // view is the one shown.
    if (chosen && chosen == _javaScriptView)
        scrollViewBondsChanged(nullptr);
}

// Makes the JavaScript view fill the pane without falling below its least height. With a least
// height of 100, a pane 240 high gives 240, and one 60 high gives 100, more than the pane can show
// at once. Other views in the pane are left alone.
void TNSafariBookmarkShelf::scrollViewBondsChanged(QObject*)
{
    if (!_scrollView || !_javaScriptView || _scrollView->documentView() != _javaScriptView)
        return;
    const QSize contentSize = _scrollView->contentSize();
    const int least = static_cast<int>(_javaScriptViewMinHeight);
    const int height = contentSize.height() >= _javaScriptViewMinHeight ? contentSize.height() : least;
    const QRect frame = _javaScriptView->geometry();
    _javaScriptView->setGeometry(frame.x(), frame.y(), contentSize.width(), height);
}

// Hands back the proposed limit unchanged, so the shelf sets no maximum of its own on the
// divider's position.
qreal TNSafariBookmarkShelf::splitViewConstrainMaxCoordinateOfSubviewAt(platform::SplitView*,
                                                                        qreal proposedMaximumPosition, int)
{
    return proposedMaximumPosition;
}
