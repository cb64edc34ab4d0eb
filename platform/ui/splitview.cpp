#include "platform/ui/splitview.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace platform {

qreal SplitViewDelegate::splitViewConstrainMaxCoordinateOfSubviewAt(SplitView*, qreal proposedMaximumPosition, int)
{
    return proposedMaximumPosition;
}

SplitView::SplitView(QWidget* parent)
    : QSplitter(parent)
{
    // Our handle always moves the subviews as it goes: a rubber band would
    // be dropped by QSplitter without asking the delegate.
    setOpaqueResize(true);
}

void SplitView::moveDivider(int position, int dividerIndex)
{
    // QSplitter numbers a divider by the subview after it.
    const int index = dividerIndex + 1;
    if (dividerIndex < 0 || index >= count())
        return;
    int minimum = 0;
    int maximum = 0;
    getRange(index, &minimum, &maximum);
    int limit = maximum;
    if (auto* delegate = dynamic_cast<SplitViewDelegate*>(_delegate.data())) {
        const qreal answered = delegate->splitViewConstrainMaxCoordinateOfSubviewAt(this, maximum, dividerIndex);
        // Compared before converting, so no answer (NaN, huge) can overflow.
        if (answered < limit)
            limit = answered <= minimum ? minimum : static_cast<int>(std::floor(answered));
    }
    moveSplitter(std::clamp(position, minimum, std::max(minimum, limit)), index);
}

QSplitterHandle* SplitView::createHandle()
{
    return new SplitViewHandle(orientation(), this);
}

SplitViewHandle::SplitViewHandle(Qt::Orientation orientation, SplitView* parent)
    : QSplitterHandle(orientation, parent)
    , _splitView(parent)
{
}

int SplitViewHandle::pick(const QPoint& point) const
{
    return orientation() == Qt::Horizontal ? point.x() : point.y();
}

void SplitViewHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Measured from the drawn divider: a thin one has a wider grip around
    // it, and the divider must not jump by that margin when grabbed.
    const QMargins margins = contentsMargins();
    const int grip = orientation() == Qt::Horizontal ? margins.left() : margins.top();
    _grabOffset = pick(event->position().toPoint()) - grip;
    _dragging = true;
    update();
}

void SplitViewHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    int position = pick(_splitView->mapFromGlobal(event->globalPosition().toPoint())) - _grabOffset;
    // QSplitter measures from the right edge when laid out right to left.
    if (_splitView->isRightToLeft() && orientation() == Qt::Horizontal)
        position = _splitView->contentsRect().width() - position;
    _splitView->moveDivider(position, _splitView->indexOf(this) - 1);
}

void SplitViewHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    _dragging = false;
    update();
}

} // namespace platform
