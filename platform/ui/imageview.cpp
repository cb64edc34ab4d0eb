#include "platform/ui/imageview.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStyle>

namespace platform {

namespace {

// The size the image has of its own: its largest bitmap, or for an image
// that scales (SVG), a large icon's size.
QSize naturalSizeOf(const QIcon& image, const QStyle* style)
{
    QSize natural;
    for (const QSize& available : image.availableSizes()) {
        if (available.width() * available.height() > natural.width() * natural.height())
            natural = available;
    }
    if (natural.isValid())
        return natural;
    const int extent = style->pixelMetric(QStyle::PM_LargeIconSize);
    return image.actualSize(QSize(extent, extent));
}

} // namespace

ImageView::ImageView(QWidget* parent)
    : QLabel(parent)
{
}

void ImageView::setImage(const QIcon& image)
{
    _image = image;
    updateGeometry();
    update();
}

QSize ImageView::sizeHint() const
{
    if (minimumSize() == maximumSize())
        return maximumSize();
    if (_image.isNull())
        return {};
    return naturalSizeOf(_image, style());
}

void ImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    if (_image.isNull() || area.isEmpty())
        return;
    const QSize natural = naturalSizeOf(_image, style());
    if (natural.isEmpty())
        return;
    QRect target(QPoint(), natural.scaled(area.size(), Qt::KeepAspectRatio));
    target.moveCenter(area.center());
    // Asked for at the density of what is drawn on (the paint engine's
    // device: a widget being rendered into a pixmap reports its own), so a
    // high-resolution variant is used where there is one.
    const qreal ratio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPixmap pixmap = _image.pixmap(target.size(), ratio, mode);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, pixmap);
}

} // namespace platform
