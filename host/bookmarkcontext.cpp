#include "host/bookmarkcontext.h"

#include "bookmarkimport/bookmarkimporter.h"
#include "bookmarkimport/xbelreader.h"
#include "bookmarkimport/xbelwriter.h"
#include "platform/errorpresentation.h"
#include "sharedconstants/tnsharedconstants.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QXmlStreamReader>

#include <vector>

namespace {

bool isFolderType(const QString& type)
{
    return type == TNBookmarkTypeRoot || type == TNBookmarkTypeFolder || type == TNBookmarkTypeBookmarkBar ||
           type == TNBookmarkTypeBookmarkMenu;
}

static_assert(BookmarkContext::maximumDepth == bookmarkimport::maximumDepth,
              "imported bookmarks are cut where the host's own are");

// Another browser's bookmarks, told from XBEL by their content.
bool isImported(bookmarkimport::BookmarkFormat format)
{
    return format == bookmarkimport::BookmarkFormat::NetscapeHtml ||
           format == bookmarkimport::BookmarkFormat::ChromiumJson ||
           format == bookmarkimport::BookmarkFormat::FirefoxPlaces;
}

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

// XBEL's yes-or-no attributes, as KDE's bookmark editor writes them.
bool isYes(QStringView value)
{
    return value.trimmed().compare(u"yes", Qt::CaseInsensitive) == 0;
}

} // namespace

Bookmark::Bookmark(const QString& type, QString urlString, const QIcon& icon, Bookmark* parent)
    : QObject(parent)
    , _type(type)
    , _isFolder(isFolderType(type))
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
    QFile file(path);
    QString problem;
    if (!file.open(QIODevice::ReadOnly))
        problem = QStringLiteral("The bookmarks file “%1” cannot be opened: %2.").arg(path, file.errorString());
    else if (isImported(bookmarkimport::detectBookmarkFormat(file.peek(bookmarkimport::formatDetectionBytes))))
        problem = readImported();
    else
        problem = read(file);
    if (!problem.isEmpty())
        platform::presentError({problem.toStdString()});
}

BookmarkContext::~BookmarkContext() = default;

QString BookmarkContext::readImported()
{
    // Converted in memory: the browser's file is only read.
    bookmarkimport::ImportResult imported = bookmarkimport::importBookmarks(_path);
    QByteArray document = bookmarkimport::xbelDocument(imported.root);
    QBuffer buffer(&document);
    buffer.open(QIODevice::ReadOnly);
    QStringList problems = imported.messages;
    if (const QString problem = read(buffer); !problem.isEmpty())
        problems.append(problem);
    return problems.join(QLatin1Char(' '));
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

QString BookmarkContext::read(QIODevice& file)
{
    if (file.size() == 0 && !file.isSequential())
        return QStringLiteral("The bookmarks file “%1” is empty.").arg(_path);
    QXmlStreamReader reader(&file);
    if (reader.readNextStartElement() && reader.name() != QLatin1String("xbel")) {
        return QStringLiteral("The bookmarks file “%1” is no XBEL document: it holds <%2>.")
            .arg(_path, reader.qualifiedName().toString());
    }

    // The entries whose end is still to come, the root first. Everything
    // else (titles, <info>, <desc>, <separator>, <alias>, entries too deep)
    // is read whole where it starts, so each end met closes the last of them.
    // A loop rather than recursion: a file may nest without end.
    std::vector<Bookmark*> open;
    if (!reader.hasError())
        open.push_back(_root);
    bool hasBar = false;
    bool hasMenu = false;
    bool leftOut = false;
    while (!reader.atEnd() && !open.empty()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        Bookmark* parent = open.back();
        const QStringView name = reader.name();
        const bool isFolder = name == QLatin1String("folder");
        if (name == QLatin1String("title")) {
            const QString title = reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
            // A title cut off by the end of the file is not the title.
            if (!reader.hasError())
                parent->_title = title;
        } else if (name == QLatin1String("info") && !parent->_isFolder) {
            if (const QIcon own = iconOfDataUrl(bookmarkimport::readXbelIcon(reader)); !own.isNull())
                parent->_icon = own;
        } else if (!parent->_isFolder || (!isFolder && name != QLatin1String("bookmark"))) {
            reader.skipCurrentElement();
        } else if (open.size() > static_cast<size_t>(maximumDepth)) {
            leftOut = true;
            reader.skipCurrentElement();
        } else if (isFolder) {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString* type = &TNBookmarkTypeFolder;
            // The first top-level folder marked as the bar, and the first
            // marked as the menu, are those.
            if (parent == _root && !hasBar && isYes(attributes.value(QLatin1String("toolbar")))) {
                type = &TNBookmarkTypeBookmarkBar;
                hasBar = true;
            } else if (parent == _root && !hasMenu && isYes(attributes.value(QLatin1String("menu")))) {
                type = &TNBookmarkTypeBookmarkMenu;
                hasMenu = true;
            }
            open.push_back(new Bookmark(*type, QString(), _icons.folder, parent));
        } else {
            const QXmlStreamAttributes attributes = reader.attributes();
            QString href = attributes.hasAttribute(QLatin1String("href"))
                               ? attributes.value(QLatin1String("href")).toString()
                               : QString();
            const QString& type = bookmarkimport::bookmarkTypeForAddress(href);
            const QIcon& icon = type == TNBookmarkTypeJavaScript ? _icons.script
                                : type == TNBookmarkTypeSmart    ? _icons.search
                                                                 : _icons.page;
            open.push_back(new Bookmark(type, std::move(href), icon, parent));
        }
    }
    // Reads on to the end: text after </xbel> is an error too.
    while (!reader.atEnd())
        reader.readNext();

    QStringList problems;
    if (reader.hasError()) {
        QString why = reader.errorString();
        if (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        // One arg() for all, so a "%" in the path stays as it is.
        problems.append(QStringLiteral("The bookmarks file “%1” cannot be read past line %2 (%3)%4")
                            .arg(_path, QString::number(reader.lineNumber()), why,
                                 _root->_children.isEmpty() ? QStringLiteral(".")
                                                            : QStringLiteral("; the bookmarks before it are shown.")));
    }
    if (leftOut) {
        problems.append(QStringLiteral("Bookmarks of “%1” nested deeper than %2 levels are left out.")
                            .arg(_path, QString::number(maximumDepth)));
    }
    return problems.join(QLatin1Char(' '));
}
