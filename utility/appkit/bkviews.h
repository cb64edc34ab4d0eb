#pragma once

#include "platform/ui/scrollview.h"
#include "platform/ui/splitview.h"

#include <QColor>
#include <QLineEdit>
#include <QWidget>

// The plain views of BraskAppKit that nibs use.

// A split view whose split type picks the divider's look: 1 is a thin line
// with a wider grip; anything else the style's divider.
class BKSplitView : public platform::SplitView {
    Q_OBJECT

public:
    Q_INVOKABLE explicit BKSplitView(QWidget* parent = nullptr);

    void setSplitType(int splitType);
    int splitType() const { return _splitType; }

protected:
    QSplitterHandle* createHandle() override;

private:
    int _splitType = 0;
};

class BKScrollView : public platform::ScrollView {
    Q_OBJECT

public:
    Q_INVOKABLE explicit BKScrollView(QWidget* parent = nullptr);
};

// A view filled with one colour (the window's background until set; the
// nib sets "backgroundColor").
class BKColoredView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)

public:
    Q_INVOKABLE explicit BKColoredView(QWidget* parent = nullptr);

    QColor backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _backgroundColor;
};

class BKTextField : public QLineEdit {
    Q_OBJECT

public:
    Q_INVOKABLE explicit BKTextField(QWidget* parent = nullptr);
};
