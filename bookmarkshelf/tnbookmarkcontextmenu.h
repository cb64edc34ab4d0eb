#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>

// The one menu that every bookmark context menu is copied from, loaded from
// the plug-in's nib "BookmarkContextMenu" when first asked for and kept for
// the life of the process.
class TNBookmarkContextMenu : public QObject {
    Q_OBJECT
    // The nib's outlet.
    Q_PROPERTY(QMenu* _contextMenu READ menuOutlet WRITE setMenuOutlet)

public:
    Q_INVOKABLE TNBookmarkContextMenu();

    // The shared menu, loading it when it is not there yet; null while the
    // nib cannot be loaded ("Could not load BookmarkContextMenu.nib" on
    // standard error, on every try).
    static QMenu* contextMenu();
    static void _loadContextMenu();

    Q_INVOKABLE void awakeFromNib();

    QMenu* menuOutlet() const { return _contextMenu; }
    void setMenuOutlet(QMenu* menu) { _contextMenu = menu; }

private:
    QPointer<QMenu> _contextMenu;
    static QMenu* _s_contextMenu;
};
