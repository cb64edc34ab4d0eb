#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace bookmarkimport {

// Entries nested deeper are left out, as the host leaves them out of its own
// file: no one's bookmarks are that deep, and the tree is freed recursively.
constexpr int maximumDepth = 200;

// One entry of an imported tree. `type` is one of the shared TNBookmarkType
// names: the root, a folder, the bookmarks bar or menu, or a bookmark whose
// kind follows from its address (bookmarkTypeForAddress).
struct BookmarkNode {
    QString type;
    QString title;
    // Null for folders, and for a bookmark whose source gave no address.
    QString url;
    // A data: URL of the bookmark's own icon, or null.
    QString iconUrl;
    std::vector<BookmarkNode> children;

    bool isFolder() const;
    // Bookmarks (not folders) in this subtree.
    int bookmarkCount() const;
};

// The kind of a bookmark by its address: scripts, saved searches (a browser's
// query of its places, or a keyword search waiting for its term) and pages.
const QString& bookmarkTypeForAddress(QStringView address);

// A new leaf or folder, typed.
BookmarkNode bookmarkNode(QString title, QString url, QString iconUrl = QString());
BookmarkNode folderNode(const QString& type, QString title);

// What a reading gave: the tree under a root, and one sentence per problem,
// each naming the file.
struct ImportResult {
    BookmarkNode root;
    QStringList messages;
};

} // namespace bookmarkimport
