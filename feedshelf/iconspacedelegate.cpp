/*
 * Claims a decoration for the first column even when the model gives no icon, which makes the
 * style reserve the space; the base class fills in the option first.
 */
#include "iconspacedelegate.h"

void IconSpaceDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == 0)
        option->features |= QStyleOptionViewItem::HasDecoration;
}
