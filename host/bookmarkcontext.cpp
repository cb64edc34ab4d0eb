#include "host/bookmarkcontext.h"

#include "bookmarkimport/bookmarkimporter.h"
#include "platform/system/errorpresentation.h"
#include "sharedconstants/tnsharedconstants.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>

#include <cerrno>
#include <cstdio>

namespace {

static_assert(BookmarkContext::maximumDepth == bookmarkimport::maximumDepth,
              "imported bookmarks are cut where the host's own are");

// A bookmark's own icon from the data: address its file gives; null when
// it is no image, or when there is no GUI application to make icons.
QIcon iconOfDataUrl(QStringView address)
{
    const qsizetype comma = address.indexOf(u',');
    if (comma < 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QIcon();
    const QByteArray data = address.sliced(comma + 1).toLatin1();
    const QByteArray bytes = address.first(comma).endsWith(u";base64", Qt::CaseInsensitive)
                                 ? QByteArray::fromBase64(data)
                                 : QByteArray::fromPercentEncoding(data);
    QPixmap pixmap;
    if (!pixmap.loadFromData(bytes))
        return QIcon();
    return QIcon(pixmap);
}

} // namespace

Bookmark::Bookmark(const QString& type, QString urlString, const QIcon& icon, Bookmark* parent)
    : QObject(parent)
    , _type(type)
    , _isFolder(TNBookmarkTypeIsFolder(type))
    , _urlString(std::move(urlString))
    , _icon(icon)
{
    if (parent) {
        _index = static_cast<int>(parent->_children.size());
        parent->_children.append(this);
    }
}

BookmarkContext::BookmarkContext(const QString& path)
    : _path(path)
    , _icons(makeIcons())
    , _root(new Bookmark(TNBookmarkTypeRoot, QString(), _icons.folder, nullptr))
{
    _root->setParent(this);
    // One reader per format, the importers': XBEL, and other browsers'
    // files converted in memory.
    const bookmarkimport::ImportResult read = bookmarkimport::readBookmarksToShow(path);
    _root->_title = read.root.title;
    addChildren(read.root, _root);
    // The box may go unseen (a picture's run, a window opened elsewhere):
    // standard error keeps each problem, one line each.
    for (const QString& message : read.messages) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name,
                     message.simplified().toLocal8Bit().constData());
    }
    if (!read.messages.isEmpty())
        platform::presentError({read.messages.join(QLatin1Char(' ')).toStdString()});
}

BookmarkContext::~BookmarkContext() = default;

void BookmarkContext::addChildren(const bookmarkimport::BookmarkNode& node, Bookmark* parent)
{
    // The importers cut trees at maximumDepth, so this recursion is bounded.
    bool hasBar = false;
    bool hasMenu = false;
    for (const bookmarkimport::BookmarkNode& child : node.children) {
        const QString* type = &child.type;
        if (child.isFolder()) {
            const bool top = parent == _root;
            if (*type == TNBookmarkTypeBookmarkBar && top && !hasBar)
                hasBar = true;
            else if (*type == TNBookmarkTypeBookmarkMenu && top && !hasMenu)
                hasMenu = true;
            else
                type = &TNBookmarkTypeFolder;
            auto* folder = new Bookmark(*type, QString(), _icons.folder, parent);
            folder->_title = child.title;
            addChildren(child, folder);
            continue;
        }
        const QIcon own = child.iconUrl.isEmpty() ? QIcon() : iconOfDataUrl(child.iconUrl);
        const QIcon& icon = !own.isNull()                           ? own
                            : child.type == TNBookmarkTypeJavaScript ? _icons.script
                            : child.type == TNBookmarkTypeSmart      ? _icons.search
                                                                     : _icons.page;
        auto* bookmark = new Bookmark(child.type, child.url, icon, parent);
        bookmark->_title = child.title;
    }
}

BookmarkContext::Icons BookmarkContext::makeIcons()
{
    // The desktop theme's icons where it has them, else our own artwork. Made
    // once per file, not per bookmark: a file may hold thousands. Only a GUI
    // application has a theme to ask.
    const bool themed = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    const auto icon = [themed](const char* themeName, const char* artwork) {
        const QIcon own(QStringLiteral(":/corvane/bookmarks/%1.svg").arg(QLatin1String(artwork)));
        return themed ? QIcon::fromTheme(QLatin1String(themeName), own) : own;
    };
    return {icon("folder", "folder"), icon("text-html", "page"), icon("text-x-script", "script"),
            icon("system-search", "search")};
}
