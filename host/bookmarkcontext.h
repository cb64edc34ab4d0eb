#pragma once

#include "platform/objectcontext.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

// One entry of the person's bookmarks, shown to the shelves through its Qt
// properties alone, so a shelf needs none of the host's headers.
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
    static constexpr const char* listType = "WebBookmarkTypeList";
    static constexpr const char* leafType = "WebBookmarkTypeLeaf";
    static constexpr const char* proxyType = "WebBookmarkTypeProxy";

    // A folder, or a bookmark of `urlString`; a child of `parent` (owned by
    // it), placed after its other children.
    static Bookmark* makeFolder(const QString& title, Bookmark* parent);
    static Bookmark* makeLeaf(const QString& title, const QString& urlString, Bookmark* parent);

    QString type() const { return _type; }
    bool isFolder() const { return _type == listType; }
    QString urlString() const { return _urlString; }
    QString title() const { return _title; }
    QIcon icon() const { return QIcon(); }
    // In index order.
    QList<QObject*> childBookmarks() const { return _children; }
    int index() const { return _index; }

private:
    Bookmark(QString type, QString title, QString urlString, Bookmark* parent);

    QString _type;
    QString _title;
    QString _urlString;
    QList<QObject*> _children;
    int _index = 0;
};

// The host's bookmarks, read from an XBEL file. Shelves reach the tree
// through the "rootBookmark" property: cast the object context to QObject.
class BookmarkContext : public QObject, public platform::ObjectContext {
    Q_OBJECT
    Q_PROPERTY(QObject* rootBookmark READ rootBookmark CONSTANT)

public:
    // The bookmarks of the XBEL file at `path`. A file that cannot be read
    // or is no XBEL document is presented once (platform::presentError) and
    // gives an empty tree.
    explicit BookmarkContext(const QString& path);
    ~BookmarkContext() override;

    // The top folder; never null.
    Bookmark* rootBookmark() const { return _root; }
    const QString& path() const { return _path; }

private:
    QString _path;
    Bookmark* _root;
};
