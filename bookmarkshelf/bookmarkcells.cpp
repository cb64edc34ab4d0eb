// What the bookmark shelf adds while its views draw and drag: icons, the
// lower pane on a new selection, and bookmarks written to a pasteboard.
#include "bookmarkshelf/tnsafaribookmarkshelf.h"

#include "platform/ui/keyvaluecoding.h"
#include "platform/ui/pasteboard.h"
#include "sharedconstants/tnsharedconstants.h"

#include <QImage>
#include <QMimeData>
#include <QPixmap>


namespace {

// A bookmark's "icon": an icon, a pixmap or an image; null for anything else.
QIcon iconValue(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QIcon>())
        return value.value<QIcon>();
    if (value.metaType() == QMetaType::fromType<QPixmap>())
        return QIcon(value.value<QPixmap>());
    if (value.metaType() == QMetaType::fromType<QImage>())
        return QIcon(QPixmap::fromImage(value.value<QImage>()));
    return {};
}

// The host's bookmark a tree node stands for.
const QObject* observedObject(const QObject* item)
{
    const auto* node = qobject_cast<const BKTreeNode*>(item);
    return node ? node->observedObject() : nullptr;
}

} // namespace

void TNSafariBookmarkShelf::outlineViewWillDisplayCellForTableColumnItem(platform::OutlineView* outlineView,
                                                                         platform::Cell* cell,
                                                                         platform::TableColumn* tableColumn,
                                                                         const QModelIndex& item)
{
    if (!outlineView || outlineView != _outlineView || !cell)
        return;
    if (!tableColumn || tableColumn->identifier() != QLatin1String("title"))
        return;
    const QObject* node = platform::objectValue(item.data(platform::ItemObjectRole));
    const QObject* bookmark = observedObject(node);
    if (!bookmark)
        return;
    const QIcon icon = iconValue(platform::valueForKey(bookmark, QStringLiteral("icon")));
    // Without an icon the cell keeps the image it had.
    if (icon.isNull())
        return;
    cell->setImage(icon);
}

void TNSafariBookmarkShelf::outlineViewSelectionDidChange(QObject*)
{
    _updateLowerView();
}

int TNSafariBookmarkShelf::browserNumberOfRowsInColumn(platform::ColumnBrowser*, int)
{
    // The rows come from the tree controller; the shelf only adds icons.
    return 0;
}

void TNSafariBookmarkShelf::browserWillDisplayCellAtRowColumn(platform::ColumnBrowser* browser, platform::Cell* cell,
                                                              int row, int column)
{
    if (!browser || !cell || !_bookmarkTreeController)
        return;
    // Row r of the column is the row the model shows there, search or not.
    const BKTreeNode* node = _bookmarkTreeController->nodeForIndex(browser->indexAtRowColumn(row, column));
    if (!node || !node->observedObject())
        return;
    // Unlike the outline, a bookmark without an icon shows none.
    cell->setImage(iconValue(platform::valueForKey(node->observedObject(), QStringLiteral("icon"))));
}

void TNSafariBookmarkShelf::bkTreeControllerOutlineViewWriteItemsToPasteboard(BKTreeController*,
                                                                              platform::OutlineView*,
                                                                              const QList<QObject*>& items,
                                                                              QMimeData* pasteboard)
{
    QList<QUrl> urls;
    QStringList titles;
    for (const QObject* item : items) {
        const QObject* bookmark = observedObject(item);
        if (!bookmark)
            continue;
        const QString urlString = bookmark->property("urlString").toString();
        const QUrl url = urlString.isNull() ? QUrl() : QUrl(urlString, QUrl::StrictMode);
        const QString title = bookmark->property("title").toString();
        if (!url.isValid() || url.isEmpty() || title.isNull())
            continue;
        urls.append(url);
        titles.append(title);
    }
    if (urls.isEmpty() || !pasteboard)
        return;
    pasteboard->setData(WebURLsWithTitlesPboardType, QByteArray());
    platform::writeURLsAndTitlesToPasteboard(urls, titles, pasteboard);
}
