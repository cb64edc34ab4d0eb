/*
 * Listens as an event filter on the views it is told to watch and turns plain key presses into
 * calls on the controller, which also owns it.
 */
#include "readingkeys.h"

#include "feedshelf/rssshelfcontroller.h"

#include <QKeyEvent>

ReadingKeys::ReadingKeys(RSSShelfController* controller)
    : QObject(controller)
    , _controller(controller)
{
}

void ReadingKeys::watch(QObject* view)
{
    if (view)
        view->installEventFilter(this);
}

bool ReadingKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift and the keypad flag are ignored, so Shift+N works as N and the keypad's Enter as
    // Enter. With Ctrl, something remains and the key goes on to the view.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers != Qt::NoModifier)
        return false;
    // Returning true keeps the key from the view, which would otherwise use letters to search its
    // rows and Space to select or scroll.
    switch (key->key()) {
    case Qt::Key_Space: _controller->pageOrSelectNextUnread(); return true;
    case Qt::Key_N: _controller->selectNextArticle(); return true;
    case Qt::Key_P: _controller->selectPreviousArticle(); return true;
    case Qt::Key_M: _controller->toggleSelectedArticleRead(); return true;
    case Qt::Key_O:
    case Qt::Key_Return:
    case Qt::Key_Enter: _controller->openSelectedArticle(); return true;
    case Qt::Key_R: emit _controller->refreshRequested(); return true;
    default: return false;
    }
}
