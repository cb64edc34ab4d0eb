#include "utility/appkit/bkviews.h"

#include <QPainter>

namespace {

constexpr int ThinSplitType = 1;

// A thin split view's divider: a one-pixel line. QSplitter widens the grip
// of a handle that narrow to a few pixels over its neighbours and masks the
// rest; the drawn part is the contents rectangle.
class BKSplitViewHandle : public platform::SplitViewHandle {
public:
    BKSplitViewHandle(Qt::Orientation orientation, BKSplitView* parent)
        : SplitViewHandle(orientation, parent)
        , _splitView(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Asked at each paint: the nib may set the type after the
        // subviews are in.
        if (_splitView->splitType() != ThinSplitType) {
            SplitViewHandle::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.fillRect(contentsRect(), palette().color(QPalette::Mid));
    }

private:
    BKSplitView* _splitView;
};

} // namespace

BKSplitView::BKSplitView(QWidget* parent)
    : SplitView(parent)
{
}

void BKSplitView::setSplitType(int splitType)
{
    _splitType = splitType;
    // -1: the style's width.
    setHandleWidth(splitType == ThinSplitType ? 1 : -1);
    for (int index = 0; index < count(); ++index)
        handle(index)->update();
}

QSplitterHandle* BKSplitView::createHandle()
{
    return new BKSplitViewHandle(orientation(), this);
}

BKScrollView::BKScrollView(QWidget* parent)
    : ScrollView(parent)
{
}

BKColoredView::BKColoredView(QWidget* parent)
    : QWidget(parent)
    , _backgroundColor(palette().color(QPalette::Window))
{
}

void BKColoredView::setBackgroundColor(const QColor& color)
{
    _backgroundColor = color;
    update();
}

void BKColoredView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), _backgroundColor);
}

BKTextField::BKTextField(QWidget* parent)
    : QLineEdit(parent)
{
    // A field that only shows a value shows its beginning: an address's
    // scheme and host rather than its last characters.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (isReadOnly() && !hasFocus())
            setCursorPosition(0);
    });
}
