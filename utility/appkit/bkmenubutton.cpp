#include "utility/appkit/bkmenubutton.h"

#include <QKeyEvent>
#include <QMouseEvent>

BKMenuButton::BKMenuButton(QWidget* parent)
    : BKButton(parent)
{
}

void BKMenuButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        BKButton::mousePressEvent(event);
        return;
    }
    // The menu comes on the press, so a person can drag straight into it.
    event->accept();
    popUpMenu(platform::Event::fromMouseEvent(*event));
}

void BKMenuButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The press already did the button's work: no click, no action.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    BKButton::mouseReleaseEvent(event);
}

void BKMenuButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Menu:
        event->accept();
        if (!event->isAutoRepeat())
            popUpMenu({mapToGlobal(rect().center()), event->modifiers()});
        return;
    default:
        BKButton::keyPressEvent(event);
    }
}

void BKMenuButton::popUpMenu(const platform::Event& event)
{
    auto* delegate = dynamic_cast<BKMenuButtonDelegate*>(_delegate.data());
    if (!delegate)
        return;
    QMenu* menu = delegate->menuButtonMenuForEvent(this, event);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    _openMenu = menu;
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        if (_openMenu == menu)
            _openMenu = nullptr;
    });
    // popup, never exec: the caller's event handling goes on.
    menu->popup(mapToGlobal(QPoint(0, height())));
}
