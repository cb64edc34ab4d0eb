/*
 * Adds searching to the shelf and keeps its split sizes, open folders and display style in
 * QSettings. The constructor restores first and connects afterwards; from then on the widgets'
 * signals lead to the save methods. _quiet mutes the saves while the code itself restores or
 * filters, and _searching mutes those of the style and the folders for as long as a search text
 * stands. That is why search() can read the folders back from the settings when the text is
 * emptied: nothing has overwritten them meanwhile.
 */
#include "bookmarkshelf/bookmarkshelfstate.h"

#include "bookmarkshelf/tnsafaribookmarkshelf.h"
#include "platform/ui/itemviewcontent.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSettings>
#include <QShortcut>

namespace {

// Between the titles of a folder's path; no title holds it.
constexpr QChar pathSeparator = QChar(0x1f);

// key("splitSizes") gives "BookmarkShelf/splitSizes".
QString key(const char* name)
{
    return QString::fromLatin1(BookmarkShelfState::settingsGroup) + QLatin1Char('/') + QLatin1String(name);
}

bool contains(const QObject* bookmark, const QString& text)
{
    return bookmark->property("title").toString().contains(text, Qt::CaseInsensitive) ||
           bookmark->property("urlString").toString().contains(text, Qt::CaseInsensitive);
}

} // namespace

// The main view owns this object and takes it along when destroyed. The shelf is held by a
// QPointer, which turns null if the shelf goes first, so the slots test it before use.
BookmarkShelfState::BookmarkShelfState(TNSafariBookmarkShelf* shelf, QWidget* mainView)
    : QObject(mainView)
    , _shelf(shelf)
    , _searchField(mainView->findChild<QLineEdit*>(QStringLiteral("_searchField")))
{
    restore();
    connect(shelf, &TNSafariBookmarkShelf::displayStyleDidChange, this, &BookmarkShelfState::saveDisplayStyle);
    if (BKSplitView* split = shelf->splitView())
        connect(split, &QSplitter::splitterMoved, this, &BookmarkShelfState::saveSplit);
    if (platform::OutlineView* outline = shelf->outlineView()) {
        connect(outline, &QTreeView::expanded, this, &BookmarkShelfState::saveOpenFolders);
        connect(outline, &QTreeView::collapsed, this, &BookmarkShelfState::saveOpenFolders);
    }
    if (_searchField) {
        connect(_searchField, &QLineEdit::textChanged, this, &BookmarkShelfState::search);
        _searchField->installEventFilter(this);
        auto* find = new QShortcut(QKeySequence::Find, mainView, [this] {
            _searchField->setFocus(Qt::ShortcutFocusReason);
            _searchField->selectAll();
        });
        // The shortcut answers only while the focus is in the main view or a widget inside it.
        find->setContext(Qt::WidgetWithChildrenShortcut);
    }
}

void BookmarkShelfState::restore()
{
    const QScopedValueRollback quiet(_quiet, true);
    const QSettings settings;
    const QVariantList sizes = settings.value(key("splitSizes")).toList();
    // Stored sizes are used only when there is one for each pane. With nothing stored the list is
    // empty, and the split stays as it was loaded.
    if (BKSplitView* split = _shelf->splitView(); split && sizes.size() == split->count()) {
        QList<int> pixels;
        for (const QVariant& size : sizes)
            pixels.append(size.toInt());
        split->setSizes(pixels);
    }
    openFolders(settings.value(key("openFolders")).toStringList());
}

void BookmarkShelfState::saveDisplayStyle()
{
    if (_quiet || _searching || !_shelf)
        return;
    const BKButton* browserButton = _shelf->browserButton();
    const BKButton* tableButton = _shelf->tableButton();
    // The same reading as the shelf's _updateDisplayStyle: with both buttons selected, or neither,
    // the style is the outline, stored as 1.
    const bool columns = browserButton && browserButton->isSelected() && !(tableButton && tableButton->isSelected());
    // The host setting the kept style again changes nothing in the file.
    QSettings settings;
    // A missing key reads as 0, which is neither style, so the first change is written whichever
    // it is.
    if (settings.value(key("displayStyle")).toInt() != (columns ? 2 : 1))
        settings.setValue(key("displayStyle"), columns ? 2 : 1);
}

void BookmarkShelfState::saveSplit()
{
    if (_quiet || !_shelf || !_shelf->splitView())
        return;
    QVariantList sizes;
    for (int size : _shelf->splitView()->sizes())
        sizes.append(size);
    QSettings().setValue(key("splitSizes"), sizes);
}

void BookmarkShelfState::saveOpenFolders()
{
    if (_quiet || _searching)
        return;
    QSettings().setValue(key("openFolders"), openFolderPaths());
}

QStringList BookmarkShelfState::openFolderPaths() const
{
    QStringList paths;
    if (_shelf && _shelf->outlineView() && _shelf->outlineView()->model())
        collectOpenFolders(QModelIndex(), QString(), paths);
    return paths;
}

// Walks down through open folders only, so a folder left open inside a closed one is not recorded.
// With "News" open and "Tech" open inside it, the list gets "News", then "News" and "Tech" joined
// by the separator: a parent comes before its children.
void BookmarkShelfState::collectOpenFolders(const QModelIndex& parent, const QString& path, QStringList& paths) const
{
    const platform::OutlineView* outline = _shelf->outlineView();
    const QAbstractItemModel* model = outline->model();
    for (int row = 0, rows = model->rowCount(parent); row < rows; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (!outline->isExpanded(index))
            continue;
        const QString folder = (path.isEmpty() ? QString() : path + pathSeparator) + index.data().toString();
        paths.append(folder);
        collectOpenFolders(index, folder, paths);
    }
}

void BookmarkShelfState::openFolders(const QStringList& paths)
{
    platform::OutlineView* outline = _shelf ? _shelf->outlineView() : nullptr;
    const QAbstractItemModel* model = outline ? outline->model() : nullptr;
    if (!model)
        return;
    for (const QString& path : paths) {
        const QModelIndex folder = platform::indexAtTitlePath(*model, path.split(pathSeparator));
        // A path that no longer leads to a folder is skipped, and the rest are still opened.
        if (folder.isValid())
            outline->expand(folder);
    }
}

void BookmarkShelfState::search(const QString& text)
{
    BKTreeController* controller = _shelf ? _shelf->bookmarkTreeController() : nullptr;
    platform::OutlineView* outline = _shelf ? _shelf->outlineView() : nullptr;
    if (!controller || !outline)
        return;
    // A text of blanks alone counts as empty and ends the search.
    const QString wanted = text.trimmed();
    // Taken before the filter changes, since rows that are filtered out may drop from the
    // selection.
    const QList<QObject*> selected = controller->selectedObjects();
    // Runs for the first text of a search only. On later keystrokes the outline is already forced,
    // and reading the style again would replace the remembered 2 with 1.
    if (!wanted.isEmpty() && !_searching) {
        // Matches are shown as a tree: the column browser waits meanwhile.
        _searching = true;
        _styleBeforeSearch = _shelf->browserButton() && _shelf->browserButton()->isSelected() ? 2 : 1;
        _shelf->setDisplayStyle(1);
    }

    {
        const QScopedValueRollback quiet(_quiet, true);
        if (wanted.isEmpty()) {
            controller->setFilterPredicate({});
            openFolders(QSettings().value(key("openFolders")).toStringList());
        } else {
            controller->setFilterPredicate([wanted](QObject* bookmark) { return contains(bookmark, wanted); });
            outline->expandAll();
        }
        // The selection survives the search when its bookmarks are still shown.
        for (QObject* bookmark : selected) {
            const QModelIndex index = controller->indexForObject(bookmark);
            if (index.isValid()) {
                // Select without Clear adds to what is selected, so a selection of several comes
                // back bookmark by bookmark.
                controller->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                outline->scrollTo(index);
            }
        }
    }

    if (wanted.isEmpty() && _searching) {
        // Lowered only after the folders have been reopened, so that none of that is saved, but
        // before the style returns, so that saveDisplayStyle takes notice of it. A style picked
        // during the search gives way to the earlier one.
        _searching = false;
        _shelf->setDisplayStyle(_styleBeforeSearch);
    }
}

bool BookmarkShelfState::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses only: the field also reports its own destruction, when it
    // is a line edit no more.
    if (event->type() == QEvent::KeyPress && watched == _searchField) {
        const int keyCode = static_cast<QKeyEvent*>(event)->key();
        if (keyCode == Qt::Key_Escape && !_searchField->text().isEmpty()) {
            // Clearing emits textChanged, which runs search() with an empty text. In an empty
            // field Escape is passed on instead.
            _searchField->clear();
            return true;
        }
        // In column style the outline is not visible, so these keys stay with the field.
        platform::OutlineView* outline = _shelf ? _shelf->outlineView() : nullptr;
        if ((keyCode == Qt::Key_Down || keyCode == Qt::Key_Return || keyCode == Qt::Key_Enter) && outline &&
            outline->isVisible()) {
            // On to the results, the first chosen when none is.
            outline->setFocus(Qt::OtherFocusReason);
            if (outline->numberOfSelectedRows() == 0 && outline->numberOfRows() > 0)
                outline->selectRowIndexesByExtendingSelection({0}, false);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
