/*
 * Paints a button in layers and turns its click into an action sent to a target. The setters for
 * what is visible store their value and ask for a repaint, and paintEvent draws from that state
 * alone. The frame size, once given, fixes the widget and answers both size hints.
 */
#include "utility/appkit/bkbutton.h"

#include "platform/ui/targetaction.h"

#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// The bitmap to stretch over `size`: the smallest that covers it, else the
// largest there is; an image that scales (SVG) is drawn at `size`.
QPixmap pixmapToStretch(const QIcon& image, const QSize& size, qreal ratio)
{
    QList<QSize> sizes = image.availableSizes();
    if (sizes.isEmpty())
        return image.pixmap(size, ratio);
    std::sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
        return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
    });
    // In device pixels: a 32 by 32 button at ratio 2 wants 64 by 64, so of bitmaps sized 32, 64
    // and 128 the 64 is taken.
    const QSize wanted = size * ratio;
    const auto covering = std::find_if(sizes.cbegin(), sizes.cend(), [&wanted](const QSize& available) {
        return available.width() >= wanted.width() && available.height() >= wanted.height();
    });
    return image.pixmap(covering != sizes.cend() ? *covering : sizes.last(), 1.0);
}

} // namespace

BKButton::BKButton(QWidget* parent)
    : QToolButton(parent)
{
    // Reached with Tab like a bar button, but a click leaves focus where
    // it was.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint as the pointer enters and leaves, which the hover shade in paintEvent
    // relies on.
    setAttribute(Qt::WA_Hover);
    // Target and action are read at the click, so they may be set or changed after construction.
    connect(this, &QAbstractButton::clicked, this, [this] { platform::sendAction(_target, _action, this); });
}

void BKButton::initWithFrame(const QRect& frame)
{
    _frameSize = frame.size();
    setFixedSize(_frameSize);
    move(frame.topLeft());
}

void BKButton::setBordered(bool bordered)
{
    _bordered = bordered;
    update();
}

void BKButton::setImage(const QIcon& image)
{
    _image = image;
    update();
}

void BKButton::setSelectedImage(const QIcon& image)
{
    _selectedImage = image;
    update();
}

void BKButton::setSelected(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    update();
}

QSize BKButton::sizeHint() const
{
    // The size is invalid until initWithFrame is called; until then the tool button's own hint
    // holds.
    return _frameSize.isValid() ? _frameSize : QToolButton::sizeHint();
}

QSize BKButton::minimumSizeHint() const
{
    return _frameSize.isValid() ? _frameSize : QToolButton::minimumSizeHint();
}

void BKButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect bounds = rect();
    if (_bordered)
        qDrawShadePanel(&painter, bounds, palette(), isDown(), 1, &palette().brush(QPalette::Button));
    // Stretched over the whole button, unlike the image, which is centred on top of it.
    if (_selected && !_selectedImage.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(bounds, pixmapToStretch(_selectedImage, bounds.size(), devicePixelRatioF()));
    }
    _image.paint(&painter, bounds, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);

    // Pressed wins over hover, so the two shades never add up, and a disabled button gets no hover
    // shade.
    if (isDown())
        painter.fillRect(bounds, QColor(0, 0, 0, 56));
    else if (isEnabled() && underMouse())
        painter.fillRect(bounds, QColor(0, 0, 0, 20));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 wide pen is centred on its path; moving in by 1 keeps the whole stroke inside the
        // button.
        painter.drawRect(QRectF(bounds).adjusted(1, 1, -1, -1));
    }
}
