#pragma once

#include "platform/system/objectcontext.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

namespace bookmarkimport {
struct BookmarkNode;
}

// One entry of the person's bookmarks, shown to the shelves through its Qt
// properties alone, so a shelf needs none of the host's headers. "type" is
// one of the shared TNBookmarkType names.
class Bookmark : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString type READ type CONSTANT)
    Q_PROPERTY(bool isFolder READ isFolder CONSTANT)
    Q_PROPERTY(QString urlString READ urlString CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QIcon icon READ icon CONSTANT)
    Q_PROPERTY(QList<QObject*> children READ childBookmarks CONSTANT)
    Q_PROPERTY(int index READ index CONSTANT)

public:
    QString type() const { return _type; }
    // The root, folders, the bookmarks bar and the bookmarks menu.
    bool isFolder() const { return _isFolder; }
    // The href as written, even when it is no valid address; null without one.
    QString urlString() const { return _urlString; }
    QString title() const { return _title; }
    // Never null: the bookmark's own icon when its file gives one, else the
    // one all bookmarks of its kind share.
    QIcon icon() const { return _icon; }
    // In index order.
    QList<QObject*> childBookmarks() const { return _children; }
    int index() const { return _index; }

private:
    friend class BookmarkContext;

    // A child of `parent` (owned by it), placed after its other children.
    Bookmark(const QString& type, QString urlString, const QIcon& icon, Bookmark* parent);

    QString _type;
    bool _isFolder;
    QString _title;
    QString _urlString;
    QIcon _icon;
    QList<QObject*> _children;
    int _index = 0;
};

// The host's bookmarks, read from an XBEL file. Shelves reach the tree
// through the "rootBookmark" property: cast the object context to QObject.
class BookmarkContext : public QObject, public platform::ObjectContext {
    Q_OBJECT
    Q_PROPERTY(QObject* rootBookmark READ rootBookmark CONSTANT)

public:
    // Entries nested deeper are left out: a tree that deep is no one's
    // bookmarks, and shelves (and the tree's own teardown) walk it
    // recursively.
    static constexpr int maximumDepth = 200;

    // The bookmarks of the XBEL file at `path`, or of another browser's
    // bookmarks file (bookmarks HTML, Chromium's JSON, Firefox's
    // places.sqlite, told by their content), converted in memory: the file
    // is only read. A file that cannot be opened or is no XBEL document gives
    // an empty tree; a file that breaks off gives the entries read before the
    // break. Either is presented once (platform::presentError), as are
    // entries left out for their depth and the importers' messages.
    explicit BookmarkContext(const QString& path);
    ~BookmarkContext() override;

    // The top folder; never null.
    Bookmark* rootBookmark() const { return _root; }
    const QString& path() const { return _path; }

private:
    struct Icons {
        QIcon folder;
        QIcon page;
        QIcon script;
        QIcon search;
    };
    static Icons makeIcons();

    // The objects of `node`'s children under `parent`; the bar and the menu
    // are the first top-level folders of their kind, as in XBEL.
    void addChildren(const bookmarkimport::BookmarkNode& node, Bookmark* parent);

    QString _path;
    Icons _icons;
    Bookmark* _root;
};
