#pragma once

#include <QPointer>
#include <QSplitter>

namespace platform {

class SplitView;

// What a split view asks its delegate while a divider is dragged.
class SplitViewDelegate {
public:
    virtual ~SplitViewDelegate() = default;
    // The largest position the divider after subview `dividerIndex` may
    // take, given the largest the view proposes (in the view's coordinates
    // along its orientation).
    virtual qreal splitViewConstrainMaxCoordinateOfSubviewAt(SplitView* splitView, qreal proposedMaximumPosition,
                                                             int dividerIndex);
};

// Subviews side by side or one above the other, with dividers between them
// that a person drags; the delegate ("delegate", set in the nib) may hold a
// divider back.
class SplitView : public QSplitter {
    Q_OBJECT
    Q_PROPERTY(QObject* delegate READ delegateObject WRITE setDelegate)

public:
    Q_INVOKABLE explicit SplitView(QWidget* parent = nullptr);

    QObject* delegateObject() const { return _delegate; }
    void setDelegate(QObject* delegate) { _delegate = delegate; }

    // Moves divider `dividerIndex` (0: between subviews 0 and 1) to the
    // position, within what the subviews' sizes and the delegate allow.
    void moveDivider(int position, int dividerIndex);

protected:
    QSplitterHandle* createHandle() override;

private:
    QPointer<QObject> _delegate;
};

// The divider SplitView makes: a drag moves it through moveDivider, so the
// delegate has its say. Views that draw their own divider derive from it.
class SplitViewHandle : public QSplitterHandle {
public:
    SplitViewHandle(Qt::Orientation orientation, SplitView* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int pick(const QPoint& point) const;

    SplitView* _splitView;
    int _grabOffset = 0;
    bool _dragging = false;
};

} // namespace platform
