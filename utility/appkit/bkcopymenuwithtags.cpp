/*
 * Builds a menu of copied actions, with the tags as the outer loop so that they set the order:
 * tags 3, 1 over items tagged 1, 2, 3 give item 3, then item 1. Items sharing a tag keep their
 * order in the source menu.
 */
#include "utility/appkit/bkcopymenuwithtags.h"

#include "platform/ui/targetaction.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <memory>

namespace {

bool hasTag(const QAction* action, int tag)
{
    bool isNumber = false;
    const int itsTag = action->property("tag").toInt(&isNumber);
    // A missing property converts to 0, so without isNumber an untagged item would match tag 0.
    return isNumber && itsTag == tag;
}

void addCopy(QMenu* menu, const QAction* original, QObject* target)
{
    // The new menu owns the copy, and the connection below ends with it.
    QAction* copy = menu->addAction(original->icon(), original->text());
    copy->setSeparator(original->isSeparator());
    copy->setShortcuts(original->shortcuts());
    copy->setToolTip(original->toolTip());
    copy->setEnabled(original->isEnabled());
    copy->setCheckable(original->isCheckable());
    copy->setChecked(original->isChecked());
    copy->setProperty("tag", original->property("tag"));
    copy->setProperty("action", original->property("action"));
    // The action is read when chosen, as the original's would be; the
    // target may be gone by then.
    QObject::connect(copy, &QAction::triggered, copy, [copy, target = QPointer<QObject>(target)] {
        platform::sendAction(target, copy->property("action").toByteArray(), copy);
    });
}

} // namespace

QMenu* BKCopyMenuWithTags(const QMenu* menu, const QList<int>& tags, QObject* target)
{
    auto copy = std::make_unique<QMenu>();
    if (!menu)
        return copy.release();
    const QList<QAction*> originals = menu->actions();
    for (const int tag : tags) {
        for (const QAction* original : originals) {
            if (hasTag(original, tag))
                addCopy(copy.get(), original, target);
        }
    }
    return copy.release();
}
