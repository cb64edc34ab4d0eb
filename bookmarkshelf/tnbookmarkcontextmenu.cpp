#include "bookmarkshelf/tnbookmarkcontextmenu.h"

#include "platform/ui/bundle.h"

#include <cstdio>
#include <memory>

QMenu* TNBookmarkContextMenu::_s_contextMenu = nullptr;

namespace {

// An address inside this module: the bundle that holds it is the plug-in's.
const char moduleAnchor = 0;

} // namespace

TNBookmarkContextMenu::TNBookmarkContextMenu() = default;

QMenu* TNBookmarkContextMenu::contextMenu()
{
    if (!_s_contextMenu)
        _loadContextMenu();
    return _s_contextMenu;
}

void TNBookmarkContextMenu::_loadContextMenu()
{
    auto owner = std::make_unique<TNBookmarkContextMenu>();
    const std::unique_ptr<platform::Bundle> bundle = platform::Bundle::bundleForAddress(&moduleAnchor);
    std::unique_ptr<QWidget> root(bundle ? bundle->loadNibNamedOwner(QStringLiteral("BookmarkContextMenu"), owner.get())
                                         : nullptr);
    if (!root || !_s_contextMenu) {
        // A nib without the menu outlet is as good as none.
        _s_contextMenu = nullptr;
        std::fprintf(stderr, "Could not load BookmarkContextMenu.nib\n");
        std::fflush(stderr);
        return;
    }
    // The menu, the nib's other objects and the owner stay for the life of
    // the process.
    owner.release()->setParent(root.get());
    root.release();
}

void TNBookmarkContextMenu::awakeFromNib()
{
    _s_contextMenu = _contextMenu;
}
