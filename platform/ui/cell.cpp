/*
 * Draws and measures item view rows through the widget's style, with the cell's own font and image
 * in place of the model's. Both paint and sizeHint start from cellOption, so what is measured
 * matches what is drawn. BrowserCell adds its image with optionWithImage and keeps a strip at the
 * row's end for an arrow, drawn when the item has children.
 */
#include "platform/ui/cell.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {

// Room at the right end of a browser row for its arrow.
constexpr int arrowWidth = 14;

QColor textColor(const QStyleOptionViewItem& option)
{
    // Disabled outranks inactive: a disabled row in a background window takes the Disabled
    // colours.
    QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    return option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
}

// A ">" (a "<" right to left) centred in the rectangle.
void drawArrow(QPainter* painter, const QRect& rect, const QColor& color, Qt::LayoutDirection direction)
{
    const QPointF centre = QRectF(rect).center();
    const qreal halfWidth = 2.5;
    const qreal halfHeight = 4.5;
    // Mirroring needs only the sign: left to right the stroke runs from 2.5 left of the centre to
    // 2.5 right of it, and right to left the other way round.
    const qreal tip = direction == Qt::RightToLeft ? -halfWidth : halfWidth;
    QPainterPath chevron;
    chevron.moveTo(centre.x() - tip, centre.y() - halfHeight);
    chevron.lineTo(centre.x() + tip, centre.y());
    chevron.lineTo(centre.x() - tip, centre.y() + halfHeight);

    // The painter is shared with whatever is drawn next, so pen, brush and render hint are put
    // back afterwards.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(chevron);
    painter->restore();
}

} // namespace

QStyle* Cell::styleFor(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// The style draws the image with QIcon::paint, at the screen's density.
QStyleOptionViewItem Cell::optionWithImage(QStyleOptionViewItem option, const QIcon& image)
{
    // A square as high as a text line. The metrics must already be those of the cell's font, so
    // this runs on the result of cellOption.
    const int side = option.fontMetrics.height();
    option.icon = image;
    // Set even when the image is null, so the decoration size is still part of the layout.
    option.features |= QStyleOptionViewItem::HasDecoration;
    option.decorationSize = QSize(side, side);
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    return option;
}

Cell::Cell(QObject* parent)
    : QStyledItemDelegate(parent)
    , _font(QGuiApplication::font())
{
}

QStyleOptionViewItem Cell::cellOption(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cellOption(option);
    // Fills in the model's text, font and icon, so it has to come before the overrides below.
    initStyleOption(&cellOption, index);
    cellOption.font = _font;
    // The option holds font and metrics separately. Changing the font alone would leave text
    // measured with the old one.
    cellOption.fontMetrics = QFontMetrics(_font);
    // What a cell shows besides its text is set on the cell, not taken from the model.
    cellOption.features &= ~QStyleOptionViewItem::HasDecoration;
    cellOption.icon = QIcon();
    cellOption.decorationSize = QSize();
    return cellOption;
}

void Cell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Not QStyledItemDelegate::paint: it would set the model's font and icon again.
    const QStyleOptionViewItem textOption = cellOption(option, index);
    styleFor(textOption)->drawControl(QStyle::CE_ItemViewItem, &textOption, painter, textOption.widget);
}

QSize Cell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A size given by the model wins outright; BrowserCell::sizeHint does not ask for one.
    const QVariant modelHint = index.data(Qt::SizeHintRole);
    if (modelHint.isValid())
        return modelHint.toSize();
    const QStyleOptionViewItem textOption = cellOption(option, index);
    return styleFor(textOption)->sizeFromContents(QStyle::CT_ItemViewItem, &textOption, QSize(), textOption.widget);
}

BrowserCell::BrowserCell(QObject* parent)
    : Cell(parent)
{
}

void BrowserCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStyleOptionViewItem rowOption = optionWithImage(cellOption(option, index), image());
    QStyle* style = styleFor(rowOption);
    // An item without children has no arrow, so its content may use the full row width. An index
    // without a model is treated the same way.
    if (!index.model() || !index.model()->hasChildren(index)) {
        style->drawControl(QStyle::CE_ItemViewItem, &rowOption, painter, rowOption.widget);
        return;
    }

    // The row's background (and selection) runs under the arrow too.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &rowOption, painter, rowOption.widget);
    const QRect& row = rowOption.rect;
    // A copy, so that narrowing the content leaves rowOption with the full row for placing the
    // arrow.
    QStyleOptionViewItem contentOption(rowOption);
    contentOption.rect = QStyle::visualRect(rowOption.direction, row,
                                            QRect(row.left(), row.top(), row.width() - arrowWidth, row.height()));
    style->drawControl(QStyle::CE_ItemViewItem, &contentOption, painter, contentOption.widget);
    // QRect::right() is left + width - 1, hence the + 1. In a row 200 wide starting at 0, the
    // content covers 0 to 185 and the arrow 186 to 199; right to left, visualRect turns these into
    // 14 to 199 and 0 to 13.
    const QRect arrow = QStyle::visualRect(rowOption.direction, row,
                                           QRect(row.right() - arrowWidth + 1, row.top(), arrowWidth, row.height()));
    drawArrow(painter, arrow, textColor(rowOption), rowOption.direction);
}

QSize BrowserCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStyleOptionViewItem rowOption = optionWithImage(cellOption(option, index), image());
    const QSize content =
        styleFor(rowOption)->sizeFromContents(QStyle::CT_ItemViewItem, &rowOption, QSize(), rowOption.widget);
    // Adds back the strip that paint takes from the content: 100 by 18 becomes 114 by 18. Rows
    // without children get it too, so the width does not depend on whether an item has any.
    return {content.width() + arrowWidth, content.height()};
}

} // namespace platform
