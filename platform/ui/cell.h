#pragma once

#include <QFont>
#include <QIcon>
#include <QStyledItemDelegate>

namespace platform {

// The object a column draws its rows with. One cell draws every row of its
// column: what it shows besides the row's text (its image) is set on it,
// by the view's delegate, just before each row is drawn.
//
// This plain cell draws the row's text (the model's display role) in its
// font, elided, and ignores its image; subclasses draw more.
class Cell : public QStyledItemDelegate {
    Q_OBJECT

public:
    Q_INVOKABLE explicit Cell(QObject* parent = nullptr);

    // The font the text is drawn in; the application's font until set.
    QFont font() const { return _font; }
    void setFont(const QFont& font) { _font = font; }

    // The image last set; drawn by cells that show images.
    QIcon image() const { return _image; }
    virtual void setImage(const QIcon& image) { _image = image; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // The option with this cell's font, and no icon of the model's.
    QStyleOptionViewItem cellOption(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The option with the image before the text, a square as high as a line
    // of the text; a null image keeps its place, so the texts line up.
    static QStyleOptionViewItem optionWithImage(QStyleOptionViewItem option, const QIcon& image);
    static QStyle* styleFor(const QStyleOptionViewItem& option);

private:
    QFont _font;
    QIcon _image;
};

// The cell of a column browser: the image last set, the text, and an arrow
// at the right end for a row that has children.
class BrowserCell : public Cell {
    Q_OBJECT

public:
    Q_INVOKABLE explicit BrowserCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace platform
