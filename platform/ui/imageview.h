#pragma once

#include <QIcon>
#include <QLabel>

namespace platform {

// Shows one image, fitted into the view's rectangle without distortion and
// drawn at the screen's pixel density.
class ImageView : public QLabel {
    Q_OBJECT

public:
    Q_INVOKABLE explicit ImageView(QWidget* parent = nullptr);

    QIcon image() const { return _image; }
    void setImage(const QIcon& image);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon _image;
};

} // namespace platform
