// Opening bookmarks and the context menus of the bookmark shelf.
#include "bookmarkshelf/tnsafaribookmarkshelf.h"

#include "bookmarkshelf/tnbookmarkcontextmenu.h"
#include "platform/system/userdefaults.h"
#include "sharedconstants/tnsharedconstants.h"
#include "utility/appkit/bkcopymenuwithtags.h"

namespace {

// Null counts as no folder, so callers may pass value(0) of an empty list.
bool isFolder(const QObject* bookmark)
{
    return bookmark && bookmark->property("isFolder").toBool();
}

} // namespace

// Only the first selected bookmark counts: a folder there gives null even when pages follow it in
// the selection. The actions that open a single page rest on this and do nothing on null.
QObject* TNSafariBookmarkShelf::firstSelectedPage() const
{
    const QList<QObject*> bookmarks = selectedBookmarks();
    if (bookmarks.isEmpty() || isFolder(bookmarks.first()))
        return nullptr;
    return bookmarks.first();
}

void TNSafariBookmarkShelf::openBookmarkAction(QObject*)
{
    const QList<QObject*> bookmarks = selectedBookmarks();
    if (bookmarks.isEmpty())
        return;
    QObject* bookmark = bookmarks.first();
    if (isFolder(bookmark)) {
        // A folder opens or closes its row, in either display style.
        if (!_outlineView)
            return;
        // The row comes from the outline's own selection, not from the bookmark; -1 means that no
        // row is selected there.
        const int row = _outlineView->selectedRow();
        if (row == -1)
            return;
        const QModelIndex item = _outlineView->itemAtRow(row);
        if (_outlineView->isItemExpanded(item))
            _outlineView->collapseItem(item);
        else
            _outlineView->expandItem(item);
        return;
    }
    if (TNBrowserController* browser = browserController())
        browser->openInNewTabBookmark(bookmark);
}

void TNSafariBookmarkShelf::openBookmarkInNewWindowAction(QObject*)
{
    if (QObject* bookmark = firstSelectedPage(); bookmark && browserController())
        browserController()->openInNewWindowBookmark(bookmark);
}

void TNSafariBookmarkShelf::openBookmarkInNewBackgroundTabAction(QObject*)
{
    if (QObject* bookmark = firstSelectedPage(); bookmark && browserController())
        browserController()->openInNewTabBookmarkSelect(bookmark, false);
}

void TNSafariBookmarkShelf::openBookmarkInNewTabAction(QObject*)
{
    if (QObject* bookmark = firstSelectedPage(); bookmark && browserController())
        browserController()->openInNewTabBookmarkSelect(bookmark, true);
}

void TNSafariBookmarkShelf::openBookmarkInTabsAction(QObject*)
{
    // Unlike the single-page actions, this passes on the whole selection, folders included.
    const QList<QObject*> bookmarks = selectedBookmarks();
    if (!bookmarks.isEmpty() && browserController())
        browserController()->openInTabsBookmarks(bookmarks);
}

void TNSafariBookmarkShelf::openBookmarkInNewBackgroundWindowAction(QObject*)
{
    if (QObject* bookmark = firstSelectedPage(); bookmark && browserController())
        browserController()->openInNewBackgroundWindowBookmark(bookmark);
}

// Several rows, or one folder, get 4003 alone. For one page the two flags are compared:
// selectNewTabs true without Shift differs, giving 4000, 4001, 4002, 4001; with Shift they are
// equal, giving 4000, 4004, 4005, 4001. The order of the tags is part of the result.
QList<int> TNSafariBookmarkShelf::contextMenuTags(bool oneBookmark, bool isFolder, bool selectNewTabs, bool shiftHeld)
{
    if (!oneBookmark || isFolder)
        return {4003};
    // Shift turns the preference round: the pair offered first is the one
    // that opens as the person does not usually.
    if (selectNewTabs != shiftHeld)
        return {4000, 4001, 4002, 4001};
    return {4000, 4004, 4005, 4001};
}

QMenu* TNSafariBookmarkShelf::_contextMenuForViewEvent(platform::OutlineView* view, const platform::Event& event)
{
    if (!view)
        return nullptr;
    const bool shiftHeld = event.modifierFlags.testFlag(Qt::ShiftModifier);
    const int row = view->rowAtPoint(view->mapFromGlobal(event.globalLocation));
    // A press on an unselected row selects that row alone, so the menu acts on what is under the
    // pointer. A press on a selected row keeps a selection of several, and one outside the rows
    // changes nothing.
    if (row >= 0 && !view->isRowSelected(row))
        view->selectRowIndexesByExtendingSelection({row}, false);

    // Counted after the row under the pointer may have been selected; counting earlier would miss
    // it.
    const int selectedRows = view->numberOfSelectedRows();
    if (selectedRows == 0)
        return nullptr;
    const QList<QObject*> bookmarks = selectedBookmarks();
    // One row is carried as a single object pointer, several as a list, so whatever reads an
    // action's data must expect both forms.
    const QVariant subject = selectedRows == 1 ? QVariant::fromValue<QObject*>(bookmarks.value(0))
                                               : QVariant::fromValue(bookmarks);
    const bool selectNewTabs = platform::boolForKey(TNTabSelectNewTabs);
    const QList<int> tags = contextMenuTags(selectedRows == 1, isFolder(bookmarks.value(0)), selectNewTabs, shiftHeld);

    QMenu* menu = BKCopyMenuWithTags(TNBookmarkContextMenu::contextMenu(), tags, this);
    // Goes through the menu's own actions only; those inside a submenu would get no subject.
    for (QAction* item : menu->actions())
        item->setData(subject);
    return menu;
}

QMenu* TNSafariBookmarkShelf::outlineViewMenuForEvent(platform::OutlineView* outlineView, const platform::Event& event)
{
    return _contextMenuForViewEvent(outlineView, event);
}

// The button borrows the outline's menu: the event's position is tested against the outline's
// rows, and without an outline there is no menu.
QMenu* TNSafariBookmarkShelf::menuButtonMenuForEvent(BKMenuButton*, const platform::Event& event)
{
    return _contextMenuForViewEvent(_outlineView, event);
}
