// What the bookmark shelf adds while its views draw and drag: icons, the
// lower pane on a new selection, and bookmarks written to a pasteboard.
#include "bookmarkshelf/tnsafaribookmarkshelf.h"

#include "platform/ui/keyvaluecoding.h"
#include "platform/ui/pasteboard.h"
#include "sharedconstants/tnsharedconstants.h"

#include <QImage>
#include <QMimeData>
#include <QPixmap>

#include <optional>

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

QObject* observedObject(const QObject* item)
{
    return platform::objectValue(platform::valueForKey(item, QStringLiteral("observedObject")));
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
    if (!node || !platform::valueForKey(node, QStringLiteral("observedObject")).isValid())
        return;
    const QIcon icon = iconValue(platform::valueForKey(observedObject(node), QStringLiteral("icon")));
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
    // The path the columns show, walked afresh for every cell. A search
    // shows some bookmarks only: the lists are those shown, so that row r
    // is the bookmark drawn in row r.
    const BKTreeController& controller = *_bookmarkTreeController;
    const QList<platform::SortDescriptor> descriptors = controller.sortDescriptors();
    const auto shownSorted = [&](const QList<QObject*>& bookmarks) {
        return platform::sortedArrayUsingDescriptors(controller.shownObjects(bookmarks), descriptors);
    };
    std::optional<QList<QObject*>> list = shownSorted(controller.content());
    for (int earlier = 0; earlier < column; ++earlier) {
        const int selected = browser->selectedRowInColumn(earlier);
        if (selected < 0 || selected >= list->size())
            return;
        const QVariant children = platform::valueForKey(list->at(selected), QStringLiteral("children"));
        if (!platform::isObjectList(children)) {
            list.reset();
            break;
        }
        list = shownSorted(platform::objectListValue(children));
    }
    if (!list || row < 0 || row >= list->size())
        return;
    // Unlike the outline, a bookmark without an icon shows none.
    cell->setImage(iconValue(platform::valueForKey(list->at(row), QStringLiteral("icon"))));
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
