#pragma once

#include <QByteArray>
#include <QIcon>
#include <QPointer>
#include <QToolButton>

// A bar button of fixed size: its image, drawn over its selected image while
// it is selected. A click sends its action to its target.
class BKButton : public QToolButton {
    Q_OBJECT

public:
    Q_INVOKABLE explicit BKButton(QWidget* parent = nullptr);

    // The button's place and its fixed size.
    void initWithFrame(const QRect& frame);

    // Kept for those who ask; the button always behaves as a momentary-change
    // button with a square bezel.
    void setButtonType(int buttonType) { _buttonType = buttonType; }
    int buttonType() const { return _buttonType; }
    void setBezelStyle(int bezelStyle) { _bezelStyle = bezelStyle; }
    int bezelStyle() const { return _bezelStyle; }
    // Bordered: a raised panel behind the image.
    void setBordered(bool bordered);
    bool isBordered() const { return _bordered; }

    QIcon image() const { return _image; }
    void setImage(const QIcon& image);
    QIcon selectedImage() const { return _selectedImage; }
    void setSelectedImage(const QIcon& image);

    void setTarget(QObject* target) { _target = target; }
    QObject* target() const { return _target; }
    void setAction(const QByteArray& action) { _action = action; }
    const QByteArray& action() const { return _action; }

    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _buttonType = 0;
    int _bezelStyle = 0;
    bool _bordered = true;
    bool _selected = false;
    QIcon _image;
    QIcon _selectedImage;
    QPointer<QObject> _target;
    QByteArray _action;
    QSize _frameSize;
};
