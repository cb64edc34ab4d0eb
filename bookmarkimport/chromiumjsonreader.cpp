/*
 * Turns the bytes of a Chromium bookmarks file into a tree of bookmark nodes, with messages about
 * what could not be taken. The text is parsed as one JSON document; when that fails, salvage goes
 * through the cuts found by lastCuts until the text before one of them, closed again, parses. The
 * known roots are then read in a fixed order and the others after them, with one EntryReader
 * descending through the folders. It shares one Oddities with the root loops, so the messages
 * about oddities and depth come after the walk.
 */
#include "bookmarkimport/chromiumjsonreader.h"

#include "sharedconstants/tnsharedconstants.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <deque>
#include <optional>

namespace bookmarkimport {

namespace {

// A place where a document that breaks off may be cut: right after a
// complete object or array inside the top one, with the brackets still open
// there, innermost last.
struct Cut {
    qsizetype end;
    QByteArray open;
};

// The last `count` cuts before `limit`, the latest last.
std::deque<Cut> lastCuts(const QByteArray& bytes, qsizetype limit, std::size_t count)
{
    // One pass with a stack of open brackets. In {"a":[{"b":1},{"c" the first } is byte 12, so its
    // cut has end 13 and open “{[”, which salvage closes with ]}. Whether brackets match in kind
    // is not checked here; the parse in salvage decides that.
    std::deque<Cut> cuts;
    QByteArray open;
    bool inString = false;
    for (qsizetype at = 0; at < limit; ++at) {
        const char c = bytes[at];
        if (inString) {
            // The escaped character is skipped too, or a quote inside a title would seem to end
            // the string and brackets in the rest of it would be counted.
            if (c == '\\')
                ++at;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            open.append(c);
        } else if ((c == '}' || c == ']') && !open.isEmpty()) {
            open.chop(1);
            // The top object itself has closed, so nothing is left open and this is no cut.
            if (open.isEmpty())
                continue;
            cuts.push_back({at + 1, open});
            if (cuts.size() > count)
                cuts.pop_front();
        }
    }
    return cuts;
}

// The document before the break, its open brackets closed; tries the last
// few complete entries before the break, as the last may not be whole.
std::optional<QJsonDocument> salvage(const QByteArray& bytes, qsizetype breakAt)
{
    // lastCuts indexes each byte below its limit, so the limit must not pass the size. Eight cuts
    // bound the work, as each try copies and parses the text from its start.
    const std::deque<Cut> cuts = lastCuts(bytes, std::min(breakAt, bytes.size()), 8);
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
        QByteArray text = bytes.first(cut->end);
        for (qsizetype at = cut->open.size() - 1; at >= 0; --at)
            text.append(cut->open[at] == '{' ? '}' : ']');
        QJsonParseError error;
        QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error == QJsonParseError::NoError)
            return document;
    }
    return std::nullopt;
}

// What was met that Chromium's bookmarks do not hold, counted.
class Oddities {
public:
    // The text itself is the key: equal texts share one count, and a text that names a type gives
    // one count per type.
    void note(const QString& what)
    {
        const auto known = std::find_if(_counts.begin(), _counts.end(), [&what](const auto& c) { return c.first == what; });
        if (known != _counts.end())
            ++known->second;
        else
            _counts.emplace_back(what, 1);
    }

    QString sentence(const QString& path) const
    {
        if (_counts.empty())
            return QString();
        QStringList parts;
        for (const auto& [what, count] : _counts)
            parts.append(count > 1 ? QStringLiteral("%1 (%2 times)").arg(what, QString::number(count)) : what);
        return QStringLiteral("The bookmarks file “%1” holds what Chromium's bookmarks do not: %2; the rest is imported.")
            .arg(path, parts.join(QStringLiteral("; ")));
    }

private:
    // In the order first met.
    std::vector<std::pair<QString, int>> _counts;
};

// readChildren and readEntry call each other, one level deeper for each folder; the depth limit
// bounds this recursion however deep the file nests. The Oddities is held by reference and must
// outlive the reader.
class EntryReader {
public:
    explicit EntryReader(Oddities& oddities)
        : _oddities(oddities)
    {
    }

    bool leftOut() const { return _leftOut; }

    // The entries of a folder's "children" into `folder`, at `depth`.
    void readChildren(const QJsonObject& object, BookmarkNode& folder, int depth)
    {
        const QJsonValue children = object.value(QLatin1String("children"));
        if (children.isUndefined())
            return;
        if (!children.isArray()) {
            _oddities.note(QStringLiteral("“children” that is no list (left out)"));
            return;
        }
        for (const QJsonValue& child : children.toArray()) {
            if (!child.isObject()) {
                _oddities.note(QStringLiteral("an entry that is no object (left out)"));
                continue;
            }
            // `depth` is the folder's own, its entries are one deeper. With a limit of 3, entries
            // at depth 3 are kept, and a folder among them stays but is empty. The loop goes on,
            // so later children that are no objects are still noted.
            if (depth >= maximumDepth) {
                _leftOut = true;
                continue;
            }
            std::optional<BookmarkNode> node = readEntry(child.toObject(), depth + 1);
            if (node)
                folder.children.push_back(std::move(*node));
        }
    }

private:
    std::optional<BookmarkNode> readEntry(const QJsonObject& object, int depth)
    {
        const QJsonValue type = object.value(QLatin1String("type"));
        const QString title = object.value(QLatin1String("name")).toString();
        if (type == QLatin1String("url")) {
            const QJsonValue url = object.value(QLatin1String("url"));
            // The bookmark is noted but kept, with an empty address, so its title is not lost.
            if (!url.isString())
                _oddities.note(QStringLiteral("a bookmark without a “url”"));
            return bookmarkNode(title, url.isString() ? url.toString() : QString());
        }
        if (type == QLatin1String("folder")) {
            BookmarkNode folder = folderNode(TNBookmarkTypeFolder, title);
            readChildren(object, folder, depth);
            return folder;
        }
        _oddities.note(type.isString() ? QStringLiteral("entries of type “%1” (left out)").arg(type.toString())
                                       : QStringLiteral("entries without a type (left out)"));
        return std::nullopt;
    }

    Oddities& _oddities;
    bool _leftOut = false;
};

// A root looked up by its key. `title` stands in when the file gives no name; `keptEmpty` keeps a
// folder without entries, but only when the file has the root at all.
struct KnownRoot {
    const char* key;
    const QString& type;
    const char* title;
    bool keptEmpty;
};

} // namespace

ImportResult readChromiumJson(const QByteArray& bytes, const QString& path)
{
    ImportResult result;
    result.root = folderNode(TNBookmarkTypeRoot, QString());
    // The parse and salvage work on this same text, so the offset of the error fits the bytes that
    // are cut.
    const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    QString breakMessage;
    if (error.error != QJsonParseError::NoError) {
        std::optional<QJsonDocument> before = salvage(text, error.offset);
        breakMessage = QStringLiteral("The bookmarks file “%1” cannot be read past byte %2 (%3)%4")
                           .arg(path, QString::number(error.offset), error.errorString(),
                                before ? QStringLiteral("; the bookmarks before it are imported.")
                                       : QStringLiteral("."));
        document = before.value_or(QJsonDocument());
    }

    Oddities oddities;
    EntryReader reader(oddities);
    const QJsonValue roots = document.object().value(QLatin1String("roots"));
    // A null document means that nothing could be salvaged; the message about the break says so
    // already. The loops below then find no roots, as toObject() gives an empty object for a
    // missing value.
    if (!document.isNull() && !roots.isObject()) {
        result.messages.append(
            QStringLiteral("The bookmarks file “%1” is no Chromium bookmarks file: it has no “roots”.").arg(path));
    }
    const QJsonObject rootObject = roots.toObject();
    const KnownRoot known[] = {
        {"bookmark_bar", TNBookmarkTypeBookmarkBar, "Bookmarks bar", true},
        {"other", TNBookmarkTypeFolder, "Other bookmarks", false},
        {"synced", TNBookmarkTypeFolder, "Mobile bookmarks", false},
    };
    // Top folders are at depth 1. A cut can drop a name that stands after the children in the
    // file; the title then takes its place.
    const auto addRoot = [&](const QJsonObject& object, const QString& type, const QString& title, bool keptEmpty) {
        const QString name = object.value(QLatin1String("name")).toString();
        BookmarkNode folder = folderNode(type, name.isEmpty() ? title : name);
        reader.readChildren(object, folder, 1);
        if (keptEmpty || !folder.children.empty())
            result.root.children.push_back(std::move(folder));
    };
    // The order of the table, not of the file, sets the order in the tree. A known root is taken
    // by its key, whatever its “type” says.
    for (const KnownRoot& root : known) {
        const QJsonValue value = rootObject.value(QLatin1String(root.key));
        if (value.isObject())
            addRoot(value.toObject(), root.type, QLatin1String(root.title), root.keptEmpty);
        else if (!value.isUndefined())
            oddities.note(QStringLiteral("a root “%1” that is no folder (left out)").arg(QLatin1String(root.key)));
    }
    for (auto root = rootObject.begin(); root != rootObject.end(); ++root) {
        const bool isKnown = std::any_of(std::begin(known), std::end(known),
                                         [&root](const KnownRoot& k) { return root.key() == QLatin1String(k.key); });
        // Older versions kept a counter among the roots.
        if (isKnown || root.key() == QLatin1String("sync_transaction_version"))
            continue;
        // The key tells nothing here, so the value must call itself a folder to be read. If it
        // turns out empty it is not added, but the note stays.
        if (root.value().isObject() && root.value().toObject().value(QLatin1String("type")) == QLatin1String("folder")) {
            oddities.note(QStringLiteral("a root “%1” (read as a folder)").arg(root.key()));
            addRoot(root.value().toObject(), TNBookmarkTypeFolder, root.key(), false);
        } else {
            oddities.note(QStringLiteral("a root “%1” (left out)").arg(root.key()));
        }
    }

    if (!breakMessage.isEmpty())
        result.messages.append(breakMessage);
    if (const QString odd = oddities.sentence(path); !odd.isEmpty())
        result.messages.append(odd);
    if (reader.leftOut()) {
        result.messages.append(QStringLiteral("Bookmarks of “%1” nested deeper than %2 levels are left out.")
                                   .arg(path, QString::number(maximumDepth)));
    }
    return result;
}

} // namespace bookmarkimport
