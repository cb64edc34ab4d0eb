#pragma once

#include "platform/ui/event.h"
#include "utility/appkit/bkbutton.h"

#include <QMenu>

class BKMenuButton;


// What a menu button asks its delegate when it is pressed.
class BKMenuButtonDelegate {
public:
    virtual ~BKMenuButtonDelegate() = default;
    // The menu to pop up for the press, or null for none. The button shows
    // it below itself and deletes it once it is closed.
    virtual QMenu* menuButtonMenuForEvent(BKMenuButton* menuButton, const platform::Event& event) = 0;
};

// A bar button that pops up the menu its delegate answers, on a mouse press
// or on Space, Return or the menu key.
class BKMenuButton : public BKButton {
    Q_OBJECT

public:
    Q_INVOKABLE explicit BKMenuButton(QWidget* parent = nullptr);

    // A BKMenuButtonDelegate.
    void setDelegate(QObject* delegate) { _delegate = delegate; }
    QObject* delegate() const { return _delegate; }

    // The menu popped up last, while it is open; null otherwise.
    QMenu* openMenu() const { return _openMenu; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void popUpMenu(const platform::Event& event);

    QPointer<QObject> _delegate;
    QPointer<QMenu> _openMenu;
};
