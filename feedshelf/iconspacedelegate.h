#pragma once

#include <QStyledItemDelegate>

// Keeps room for an icon in the first column of every row, so that titles
// without a mark line up with those that have one.
class IconSpaceDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
