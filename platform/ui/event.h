#pragma once

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>

namespace platform {

// An input event as views hand it to their delegates: where it happened, in
// global (screen) coordinates, and the modifier keys held.
struct Event {
    QPoint globalLocation;
    Qt::KeyboardModifiers modifierFlags;

    static Event fromContextMenuEvent(const QContextMenuEvent& event)
    {
        return {event.globalPos(), event.modifiers()};
    }
    static Event fromMouseEvent(const QMouseEvent& event)
    {
        return {event.globalPosition().toPoint(), event.modifiers()};
    }
};

// Return or the keypad's Enter: the keys that open what is chosen.
inline bool isReturnKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace platform
