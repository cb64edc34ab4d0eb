#pragma once

#include <QList>

class QMenu;
class QObject;

// A new menu (owned by the caller) with a copy of each item of `menu` whose
// "tag" property is in `tags`, in the order of `tags`: a tag that stands
// twice gives two items, a tag that no item has gives none. Each copy keeps
// its original's title, icon, shortcut, tag, "action" and enabled state, and
// sends that action to `target` when chosen. `menu` itself is not changed;
// a null menu gives an empty menu.
QMenu* BKCopyMenuWithTags(const QMenu* menu, const QList<int>& tags, QObject* target);
