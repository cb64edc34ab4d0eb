#pragma once

#include "platform/ui/cell.h"

// A text cell that draws the image last set before its text, the image a
// square as high as the row's text.
class BKImageTextFieldCell : public platform::Cell {
    Q_OBJECT

public:
    Q_INVOKABLE explicit BKImageTextFieldCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
