#include "utility/appkit/bkimagetextfieldcell.h"

#include <QApplication>

#include <algorithm>

namespace {

// Rows stay at least this tall, so a list of them is easy to click.
constexpr int minimumRowHeight = 20;

QStyle* styleFor(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// The image as the option's decoration: the style puts it before the text,
// padded, and draws it with QIcon::paint, sharp at any pixel density. A null
// image keeps its place, so the texts of a column line up.
QStyleOptionViewItem imageAndTextOption(QStyleOptionViewItem option, const QIcon& image)
{
    const int side = option.fontMetrics.height();
    option.icon = image;
    option.features |= QStyleOptionViewItem::HasDecoration;
    option.decorationSize = QSize(side, side);
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    return option;
}

} // namespace

BKImageTextFieldCell::BKImageTextFieldCell(QObject* parent)
    : platform::Cell(parent)
{
}

void BKImageTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const QStyleOptionViewItem rowOption = imageAndTextOption(cellOption(option, index), image());
    styleFor(rowOption)->drawControl(QStyle::CE_ItemViewItem, &rowOption, painter, rowOption.widget);
}

QSize BKImageTextFieldCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStyleOptionViewItem rowOption = imageAndTextOption(cellOption(option, index), image());
    const QSize content =
        styleFor(rowOption)->sizeFromContents(QStyle::CT_ItemViewItem, &rowOption, QSize(), rowOption.widget);
    return {content.width(), std::max(content.height(), minimumRowHeight)};
}
