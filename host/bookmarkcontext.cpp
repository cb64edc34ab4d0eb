#include "host/bookmarkcontext.h"

#include "platform/errorpresentation.h"

#include <QFile>
#include <QXmlStreamReader>

#include <vector>

Bookmark::Bookmark(QString type, QString title, QString urlString, Bookmark* parent)
    : QObject(parent)
    , _type(std::move(type))
    , _title(std::move(title))
    , _urlString(std::move(urlString))
{
    if (parent) {
        _index = static_cast<int>(parent->_children.size());
        parent->_children.append(this);
    }
}

Bookmark* Bookmark::makeFolder(const QString& title, Bookmark* parent)
{
    return new Bookmark(listType, title, QString(), parent);
}

Bookmark* Bookmark::makeLeaf(const QString& title, const QString& urlString, Bookmark* parent)
{
    return new Bookmark(leafType, title, urlString, parent);
}

namespace {

// An XBEL entry as read. The bookmark objects are made only once the whole
// file has read well, so a broken file leaves no half tree behind.
struct Entry {
    bool isFolder = true;
    QString title;
    QString href;
    std::vector<Entry> children;
};

class XBELReader {
public:
    explicit XBELReader(QIODevice* device)
        : _reader(device)
    {
    }

    bool read(Entry& top)
    {
        if (_reader.readNextStartElement()) {
            if (_reader.name() == QLatin1String("xbel"))
                readContents(top);
            else
                _reader.raiseError(QStringLiteral("the document is not XBEL"));
        }
        if (!_reader.hasError() && _reader.tokenType() != QXmlStreamReader::EndDocument) {
            // Reads on to the end, so text after the root is checked too.
            while (!_reader.atEnd())
                _reader.readNext();
        }
        return !_reader.hasError();
    }

    QString error() const
    {
        return QStringLiteral("%1 (line %2)").arg(_reader.errorString()).arg(_reader.lineNumber());
    }

private:
    // The children of <xbel>, <folder> or <bookmark>.
    void readContents(Entry& entry)
    {
        while (_reader.readNextStartElement()) {
            const auto name = _reader.name();
            if (name == QLatin1String("title")) {
                entry.title = _reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
            } else if (entry.isFolder && (name == QLatin1String("folder") || name == QLatin1String("bookmark"))) {
                Entry child;
                child.isFolder = name == QLatin1String("folder");
                if (!child.isFolder)
                    child.href = _reader.attributes().value(QLatin1String("href")).toString();
                readContents(child);
                entry.children.push_back(std::move(child));
            } else {
                // <info>, <desc>, <separator>, <alias>: nothing a shelf shows.
                _reader.skipCurrentElement();
            }
        }
    }

    QXmlStreamReader _reader;
};

void makeBookmarks(const Entry& entry, Bookmark* parent)
{
    for (const Entry& child : entry.children) {
        if (child.isFolder)
            makeBookmarks(child, Bookmark::makeFolder(child.title, parent));
        else
            Bookmark::makeLeaf(child.title, child.href, parent);
    }
}

} // namespace

BookmarkContext::BookmarkContext(const QString& path)
    : _path(path)
{
    QFile file(path);
    Entry top;
    if (!file.open(QIODevice::ReadOnly)) {
        platform::presentError({QStringLiteral("The bookmarks file “%1” cannot be opened: %2.")
                                    .arg(path, file.errorString())
                                    .toStdString()});
    } else if (XBELReader reader(&file); !reader.read(top)) {
        platform::presentError(
            {QStringLiteral("The bookmarks file “%1” cannot be read: %2.").arg(path, reader.error()).toStdString()});
        top = Entry();
    }
    _root = Bookmark::makeFolder(top.title, nullptr);
    _root->setParent(this);
    makeBookmarks(top, _root);
}

BookmarkContext::~BookmarkContext() = default;
