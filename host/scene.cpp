#include "host/scene.h"

#include "host/hostwindow.h"
#include "platform/itemviewcontent.h"
#include "shelf/tnshelf.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTreeView>

namespace {

bool hasItemViewAbove(const QWidget* widget, const QWidget* top)
{
    for (const QWidget* above = widget->parentWidget(); above && above != top; above = above->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(above))
            return true;
    }
    return false;
}

// The item view the front shelf shows: the first one shown that is not
// part of another (the columns of a column view).
QAbstractItemView* shownItemView(QWidget* page)
{
    for (QAbstractItemView* view : page->findChildren<QAbstractItemView*>()) {
        if (view->isVisibleTo(page) && view->model() && !hasItemViewAbove(view, page))
            return view;
    }
    return nullptr;
}

QString select(QAbstractItemView& view, const QString& path)
{
    QStringList titles;
    for (const QString& title : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        titles.append(title.trimmed());
    const QModelIndex index = platform::indexAtTitlePath(*view.model(), titles, Qt::CaseInsensitive);
    if (!index.isValid())
        return QStringLiteral("no bookmark at \"%1\"").arg(path);
    if (auto* tree = qobject_cast<QTreeView*>(&view)) {
        for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
            tree->expand(above);
    }
    view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.scrollTo(index);
    view.setFocus(Qt::OtherFocusReason);
    return {};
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

} // namespace

QString arrangeScene(HostWindow& window, const SceneOptions& options)
{
    QTabWidget* panel = window.sidePanel();
    int front = panel->currentIndex();
    if (!options.shelf.isEmpty()) {
        front = -1;
        for (int at = 0; at < static_cast<int>(window.shelves().size()); ++at) {
            const LoadedShelf& loaded = *window.shelves()[at];
            const QString folder = QFileInfo(loaded.bundlePath()).fileName();
            if (loaded.title() == options.shelf || folder == options.shelf ||
                folder == options.shelf + QLatin1String(".shelf"))
                front = at;
        }
        if (front < 0)
            return QStringLiteral("no shelf \"%1\"").arg(options.shelf);
        panel->setCurrentIndex(front);
        QApplication::processEvents();
    }
    if (front < 0)
        return options.displayStyle || !options.selectPath.isEmpty() || options.contextMenu ? QStringLiteral("no shelf")
                                                                                            : QString();
    TNShelf* shelf = window.shelves()[front]->shelf();
    if (options.displayStyle) {
        // The shelves' own vocabulary, asked by name: the host knows no shelf class.
        if (!QMetaObject::invokeMethod(shelf, "setDisplayStyle", Q_ARG(int, options.displayStyle)))
            return QStringLiteral("the shelf \"%1\" has no display styles").arg(window.shelves()[front]->title());
        QApplication::processEvents();
    }
    if (options.selectPath.isEmpty() && !options.contextMenu)
        return {};
    QAbstractItemView* view = shownItemView(panel->widget(front));
    if (!view)
        return QStringLiteral("the shelf \"%1\" shows no list").arg(window.shelves()[front]->title());
    if (!options.selectPath.isEmpty()) {
        if (QString error = select(*view, options.selectPath); !error.isEmpty())
            return error;
        QApplication::processEvents();
    }
    return options.contextMenu ? popUpContextMenu(*view) : QString();
}

QImage pictureOfWindow(QWidget& window)
{
    QImage picture = window.grab().toImage();
    QPainter painter(&picture);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(widget);
        if (menu && menu->isVisible())
            painter.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
    }
    return picture;
}
