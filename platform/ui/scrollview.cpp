#include "platform/ui/scrollview.h"

#include <QEvent>
#include <QMoveEvent>
#include <QResizeEvent>

namespace platform {

ScrollView::ScrollView(QWidget* parent)
    : QScrollArea(parent)
{
    setWidgetResizable(false);
}

QWidget* ScrollView::documentView() const
{
    return widget();
}

void ScrollView::setDocumentView(QWidget* view)
{
    if (view && view == widget())
        return;
    // QScrollArea deletes the view it replaces; the views a pane shows in
    // turn are owned elsewhere (a nib, a controller), so take it out first
    // and keep it, hidden, for as long as the pane lives.
    if (QWidget* former = takeWidget()) {
        former->hide();
        former->setParent(this);
    }
    if (!view)
        return;
    setWidget(view);
    view->show();
}

QSize ScrollView::contentSize() const
{
    return viewport()->size();
}

bool ScrollView::viewportEvent(QEvent* event)
{
    const bool handled = QScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize && _postsBoundsChanged)
        emit boundsDidChange(this);
    return handled;
}

void ScrollView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    if (_postsBoundsChanged)
        emit boundsDidChange(this);
}

void ScrollView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (_postsFrameChanged)
        emit frameDidChange(this);
}

void ScrollView::moveEvent(QMoveEvent* event)
{
    QScrollArea::moveEvent(event);
    if (_postsFrameChanged)
        emit frameDidChange(this);
}

} // namespace platform
