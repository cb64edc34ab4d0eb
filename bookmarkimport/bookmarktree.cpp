/*
 * Builds the nodes of a bookmark tree and answers questions about them; a leaf's type is derived
 * from its address, a folder's is given by the caller.
 */
#include "bookmarkimport/bookmarktree.h"

#include "sharedconstants/tnsharedconstants.h"

namespace bookmarkimport {

bool BookmarkNode::isFolder() const
{
    return TNBookmarkTypeIsFolder(type);
}

// Counts recursively, the node itself included: a lone bookmark gives 1, an empty folder 0.
int BookmarkNode::bookmarkCount() const
{
    int count = isFolder() ? 0 : 1;
    for (const BookmarkNode& child : children)
        count += child.bookmarkCount();
    return count;
}

const QString& bookmarkTypeForAddress(QStringView address)
{
    address = address.trimmed();
    if (address.startsWith(u"javascript:", Qt::CaseInsensitive))
        return TNBookmarkTypeJavaScript;
    if (address.startsWith(u"place:", Qt::CaseInsensitive) || address.contains(u"%s"))
        return TNBookmarkTypeSmart;
    return TNBookmarkTypeHTML;
}

BookmarkNode bookmarkNode(QString title, QString url, QString iconUrl)
{
    BookmarkNode node;
    // Must precede the move of url below, which would leave no address to judge.
    node.type = bookmarkTypeForAddress(url);
    node.title = std::move(title);
    node.url = std::move(url);
    node.iconUrl = std::move(iconUrl);
    return node;
}

BookmarkNode folderNode(const QString& type, QString title)
{
    BookmarkNode node;
    node.type = type;
    node.title = std::move(title);
    return node;
}

} // namespace bookmarkimport
