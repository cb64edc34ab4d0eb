#include "host/scene.h"

#include "host/hostwindow.h"
#include "platform/ui/itemviewcontent.h"
#include "shelf/tnshelf.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>

namespace {

bool hasItemViewAbove(const QWidget* widget, const QWidget* top)
{
    for (const QWidget* above = widget->parentWidget(); above && above != top; above = above->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(above))
            return true;
    }
    return false;
}

// The item views the front shelf shows, in the order it made them: those
// shown that are not part of another (the columns of a column view).
std::vector<QAbstractItemView*> shownItemViews(QWidget* page)
{
    std::vector<QAbstractItemView*> views;
    for (QAbstractItemView* view : page->findChildren<QAbstractItemView*>()) {
        if (view->isVisibleTo(page) && view->model() && !hasItemViewAbove(view, page))
            views.push_back(view);
    }
    return views;
}

// Chooses the row at the titles, or else the row whose title is `whole`:
// a feed without a title is shown by its address, slashes and all.
bool selectTitles(QAbstractItemView& view, const QStringList& titles, const QString& whole)
{
    QModelIndex index = platform::indexAtTitlePath(*view.model(), titles, Qt::CaseInsensitive);
    if (!index.isValid())
        index = platform::indexAtTitlePath(*view.model(), {whole}, Qt::CaseInsensitive);
    if (!index.isValid())
        return false;
    if (auto* tree = qobject_cast<QTreeView*>(&view)) {
        for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
            tree->expand(above);
    }
    view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.scrollTo(index);
    view.setFocus(Qt::OtherFocusReason);
    return true;
}

// The view where the path ends, null when no row is at it. A path the
// first list does not hold may go on in the next: a feed, then one of its
// articles.
QAbstractItemView* select(const std::vector<QAbstractItemView*>& views, const QString& path)
{
    QStringList titles;
    for (const QString& title : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        titles.append(title.trimmed());
    if (titles.isEmpty())
        return nullptr;
    if (selectTitles(*views.front(), titles, path.trimmed()))
        return views.front();
    for (qsizetype split = 1; split < titles.size() && views.size() > 1; ++split) {
        const QStringList first = titles.first(split);
        const QStringList rest = titles.sliced(split);
        if (!selectTitles(*views[0], first, first.join(QLatin1Char('/'))))
            continue;
        QApplication::processEvents();
        if (selectTitles(*views[1], rest, rest.join(QLatin1Char('/'))))
            return views[1];
    }
    return nullptr;
}

QString popUpContextMenu(QAbstractItemView& view)
{
    const QModelIndex current = view.currentIndex();
    const QPoint point = current.isValid() ? view.visualRect(current).center() : QPoint(8, 8);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, view.viewport()->mapToGlobal(point));
    QApplication::sendEvent(view.viewport(), &event);
    QApplication::processEvents();
    return qobject_cast<QMenu*>(QApplication::activePopupWidget())
               ? QString()
               : QStringLiteral("no context menu came up in the %1").arg(QString::fromLatin1(view.metaObject()->className()));
}

// The view answers a pointer resting on the chosen row as it would any.
QString showToolTip(QAbstractItemView& view)
{
    const QModelIndex current = view.currentIndex();
    if (!current.isValid())
        return QStringLiteral("choose a row with --select to show its tool tip");
    const QPoint point = view.visualRect(current).center();
    QHelpEvent event(QEvent::ToolTip, point, view.viewport()->mapToGlobal(point));
    QApplication::sendEvent(view.viewport(), &event);
    QApplication::processEvents();
    return QToolTip::isVisible() ? QString() : QStringLiteral("the chosen row has no tool tip");
}

// The front shelf's part of the scene: everything here may call into it.
QString arrangeShelf(LoadedShelf& loaded, const SceneOptions& options)
{
    if (options.displayStyle) {
        // The shelves' own vocabulary, asked by name: the host knows no shelf class.
        if (!QMetaObject::invokeMethod(loaded.shelf(), "setDisplayStyle", Q_ARG(int, options.displayStyle)))
            return QStringLiteral("the shelf \"%1\" has no display styles").arg(loaded.title());
        QApplication::processEvents();
    }
    if (options.selectPath.isEmpty() && !options.contextMenu && !options.toolTip)
        return {};
    const std::vector<QAbstractItemView*> views = shownItemViews(loaded.page());
    if (views.empty())
        return QStringLiteral("the shelf \"%1\" shows no list").arg(loaded.title());
    QAbstractItemView* view = views.front();
    if (!options.selectPath.isEmpty()) {
        view = select(views, options.selectPath);
        if (!view)
            return QStringLiteral("no bookmark at \"%1\"").arg(options.selectPath);
        QApplication::processEvents();
    }
    if (options.toolTip) {
        if (QString error = showToolTip(*view); !error.isEmpty())
            return error;
    }
    return options.contextMenu ? popUpContextMenu(*view) : QString();
}

bool isShown(const HostWindow& window, const LoadedShelf& shelf)
{
    const auto& shown = window.shelves();
    return std::any_of(shown.begin(), shown.end(), [&](const auto& each) { return each.get() == &shelf; });
}

} // namespace

QString arrangeScene(HostWindow& window, const SceneOptions& options)
{
    const auto& shelves = window.shelves();
    const int current = window.sidePanel()->currentIndex();
    LoadedShelf* front = current >= 0 && current < static_cast<int>(shelves.size()) ? shelves[current].get() : nullptr;
    if (!options.shelf.isEmpty()) {
        front = nullptr;
        for (const std::unique_ptr<LoadedShelf>& loaded : shelves) {
            const QString folder = QFileInfo(loaded->bundlePath()).fileName();
            if (loaded->title() == options.shelf || folder == options.shelf ||
                folder == options.shelf + QLatin1String(".shelf"))
                front = loaded.get();
        }
        if (!front)
            return QStringLiteral("no shelf \"%1\"").arg(options.shelf);
        window.sidePanel()->setCurrentWidget(front->page());
        QApplication::processEvents();
    }
    if (!front)
        return options.displayStyle || !options.selectPath.isEmpty() || options.contextMenu || options.toolTip
                   ? QStringLiteral("no shelf")
                   : QString();
    QString error;
    QString reason;
    if (isShown(window, *front) &&
        !callIntoPlugIn(
            front->plugInName(), QStringLiteral("arranging the scene"),
            [&] { error = arrangeShelf(*front, options); }, &reason))
        window.shelfFailed(*front, reason);
    // Failed now or in one of the events above.
    if (!isShown(window, *front))
        return QStringLiteral("the shelf \"%1\" failed").arg(front->title());
    return error;
}

QImage pictureOfWindow(QWidget& window)
{
    QImage picture = window.grab().toImage();
    QPainter painter(&picture);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const bool floats = qobject_cast<QMenu*>(widget) || widget->windowType() == Qt::ToolTip;
        if (floats && widget->isVisible())
            painter.drawPixmap(window.mapFromGlobal(widget->pos()), widget->grab());
    }
    return picture;
}
