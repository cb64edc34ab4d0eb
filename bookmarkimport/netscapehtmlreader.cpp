#include "bookmarkimport/netscapehtmlreader.h"

#include "bookmarkimport/bookmarkicon.h"
#include "platform/quietlibxml.h"
#include "sharedconstants/tnsharedconstants.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

namespace bookmarkimport {

namespace {

constexpr int parseOptions = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER |
                             HTML_PARSE_NOIMPLIED | HTML_PARSE_NODEFDTD | HTML_PARSE_COMPACT;

bool hasName(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

// Elements that begin an entry of their own: when an export leaves a tag
// open, the parser hangs the next entries inside it.
bool beginsEntry(const xmlNode* node)
{
    for (const char* name : {"a", "h3", "dl", "dt", "dd", "hr"}) {
        if (hasName(node, name))
            return true;
    }
    return false;
}

// The next node in document order within `top`, entering children unless
// `skipChildren`; calls leave with each element whose subtree is done.
template <typename Leave>
const xmlNode* nextNode(const xmlNode* node, const xmlNode* top, bool skipChildren, const Leave& leave)
{
    if (!skipChildren && node->children)
        return node->children;
    for (;;) {
        if (node->type == XML_ELEMENT_NODE)
            leave(node);
        if (node->next)
            return node->next;
        node = node->parent;
        if (!node || node == top)
            return nullptr;
    }
}

// An entry's own words: its text, not that of entries hung inside it.
QString ownText(const xmlNode* element)
{
    QByteArray text;
    const xmlNode* node = element->children;
    while (node) {
        if (node->type == XML_TEXT_NODE && node->content)
            text.append(reinterpret_cast<const char*>(node->content));
        node = nextNode(node, element, beginsEntry(node), [](const xmlNode*) {});
    }
    return QString::fromUtf8(text).simplified();
}

QString attribute(const xmlNode* element, const char* name)
{
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        if (!xmlStrEqual(attribute->name, BAD_CAST name))
            continue;
        std::unique_ptr<xmlChar, void (*)(void*)> value(
            xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute)), xmlFree);
        return value ? QString::fromUtf8(reinterpret_cast<const char*>(value.get())) : QStringLiteral("");
    }
    return QString();
}

// Opening against closing tags of the three that hold entries, in the
// bytes as written (the tree closes what the file left open).
QString unclosedTags(const QByteArray& bytes)
{
    struct Count {
        const char* name;
        qsizetype opened = 0;
        qsizetype closed = 0;
    };
    Count counts[] = {{"dl"}, {"h3"}, {"a"}};
    const auto isEnd = [&bytes](qsizetype at) {
        if (at >= bytes.size())
            return true;
        const char c = bytes[at];
        return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    };
    for (qsizetype at = bytes.indexOf('<'); at >= 0; at = bytes.indexOf('<', at + 1)) {
        if (QByteArrayView(bytes).sliced(at).startsWith("<!--")) {
            at = bytes.indexOf("-->", at + 4);
            if (at < 0)
                break;
            continue;
        }
        const bool closing = at + 1 < bytes.size() && bytes[at + 1] == '/';
        const qsizetype nameAt = at + (closing ? 2 : 1);
        for (Count& count : counts) {
            const qsizetype length = qstrlen(count.name);
            if (nameAt + length <= bytes.size() &&
                qstrnicmp(bytes.constData() + nameAt, count.name, length) == 0 && isEnd(nameAt + length)) {
                ++(closing ? count.closed : count.opened);
                break;
            }
        }
    }
    QStringList open;
    for (const Count& count : counts) {
        if (count.opened > count.closed) {
            open.append(QStringLiteral("%1 <%2>")
                            .arg(QString::number(count.opened - count.closed), QString::fromLatin1(count.name).toUpper()));
        }
    }
    return open.join(QStringLiteral(", "));
}

// Builds the tree while the document is walked. Folders are only ever
// added as the last child of the innermost open one, so pointers to the
// open ones stay good.
class TreeBuilder {
public:
    explicit TreeBuilder(BookmarkNode& root)
        : _root(root)
    {
        _open.push_back({&root, 0});
    }

    bool leftOut() const { return _leftOut; }

    void enter(const xmlNode* element)
    {
        if (hasName(element, "dl")) {
            enterList();
        } else if (hasName(element, "h3")) {
            addFolder(element);
        } else if (hasName(element, "a")) {
            addBookmark(element);
        }
    }

    void leave(const xmlNode* element)
    {
        if (hasName(element, "dl") && _open.size() > 1) {
            _open.pop_back();
            _heading = noHeading;
        }
    }

private:
    static constexpr qsizetype noHeading = -1;
    static constexpr qsizetype headingLeftOut = -2;

    // Each list opens the folder its heading named, or goes on with the
    // folder it stands in.
    void enterList()
    {
        Open list = _open.back();
        if (_heading == headingLeftOut) {
            list.folder = nullptr;
        } else if (_heading >= 0 && list.folder) {
            list.folder = &list.folder->children[static_cast<size_t>(_heading)];
            ++list.depth;
        }
        _heading = noHeading;
        _open.push_back(list);
    }

    void addFolder(const xmlNode* element)
    {
        BookmarkNode* parent = _open.back().folder;
        if (!parent || _open.back().depth >= maximumDepth) {
            _leftOut = true;
            _heading = headingLeftOut;
            return;
        }
        const QString* type = &TNBookmarkTypeFolder;
        if (parent == &_root && !_hasBar &&
            attribute(element, "personal_toolbar_folder").compare(u"true", Qt::CaseInsensitive) == 0) {
            type = &TNBookmarkTypeBookmarkBar;
            _hasBar = true;
        }
        parent->children.push_back(folderNode(*type, ownText(element)));
        _heading = static_cast<qsizetype>(parent->children.size()) - 1;
    }

    void addBookmark(const xmlNode* element)
    {
        _heading = noHeading;
        BookmarkNode* parent = _open.back().folder;
        if (!parent || _open.back().depth >= maximumDepth) {
            _leftOut = true;
            return;
        }
        parent->children.push_back(
            bookmarkNode(ownText(element), attribute(element, "href"), iconFromDataUrl(attribute(element, "icon"))));
    }

    // A list and the folder it fills (none when left out), with the
    // folder's depth below the root: a list without a heading opens none.
    struct Open {
        BookmarkNode* folder;
        int depth;
    };

    BookmarkNode& _root;
    std::vector<Open> _open;
    qsizetype _heading = noHeading;
    bool _hasBar = false;
    bool _leftOut = false;
};

} // namespace

ImportResult readNetscapeHtml(const QByteArray& bytes, const QString& path)
{
    ImportResult result;
    result.root = folderNode(TNBookmarkTypeRoot, QString());
    if (bytes.isEmpty() || bytes.size() > INT_MAX) {
        result.messages.append(bytes.isEmpty() ? QStringLiteral("The bookmarks file “%1” is empty.").arg(path)
                                               : QStringLiteral("The bookmarks file “%1” is too large.").arg(path));
        return result;
    }
    static const bool initialized = (xmlInitParser(), true);
    (void)initialized;
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> document(nullptr, xmlFreeDoc);
    {
        // Exports break HTML's rules everywhere (a <DT> is never closed): the
        // parser's complaints say nothing here.
        const platform::QuietLibxml quiet;
        document.reset(htmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                      parseOptions));
    }
    TreeBuilder builder(result.root);
    if (document) {
        const xmlNode* top = reinterpret_cast<const xmlNode*>(document.get());
        const auto leave = [&builder](const xmlNode* element) { builder.leave(element); };
        for (const xmlNode* node = document->children; node; node = nextNode(node, top, false, leave)) {
            if (node->type == XML_ELEMENT_NODE)
                builder.enter(node);
        }
    }

    const QString unclosed = unclosedTags(bytes);
    if (!unclosed.isEmpty()) {
        result.messages.append(QStringLiteral("The bookmarks file “%1” leaves %2 unclosed; it may be cut off. %3")
                                   .arg(path, unclosed,
                                        result.root.children.empty()
                                            ? QStringLiteral("No bookmarks could be read.")
                                            : QStringLiteral("The bookmarks that could be read are imported.")));
    }
    if (builder.leftOut()) {
        result.messages.append(QStringLiteral("Bookmarks of “%1” nested deeper than %2 levels are left out.")
                                   .arg(path, QString::number(maximumDepth)));
    }
    return result;
}

} // namespace bookmarkimport
