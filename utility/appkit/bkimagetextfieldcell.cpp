/*
 * Paints and measures a row from the same style option, the cell's own with the image added, so
 * the space asked for fits what is drawn.
 */
#include "utility/appkit/bkimagetextfieldcell.h"

#include <algorithm>

namespace {

// Rows stay at least this tall, so a list of them is easy to click.
constexpr int minimumRowHeight = 20;

} // namespace

BKImageTextFieldCell::BKImageTextFieldCell(QObject* parent)
    : platform::Cell(parent)
{
}

void BKImageTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const QStyleOptionViewItem rowOption = optionWithImage(cellOption(option, index), image());
    // The style draws the whole item, image and text together.
    styleFor(rowOption)->drawControl(QStyle::CE_ItemViewItem, &rowOption, painter, rowOption.widget);
}

QSize BKImageTextFieldCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStyleOptionViewItem rowOption = optionWithImage(cellOption(option, index), image());
    const QSize content =
        styleFor(rowOption)->sizeFromContents(QStyle::CT_ItemViewItem, &rowOption, QSize(), rowOption.widget);
    // Only the height is raised: 14 becomes 20, 26 stays 26.
    return {content.width(), std::max(content.height(), minimumRowHeight)};
}
