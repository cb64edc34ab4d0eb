/*
 * Reads the bookmarks of a Firefox profile from a copy of its places.sqlite into a tree, then adds
 * page icons from the favicons.sqlite beside it. PlacesReader first loads the rows of
 * moz_bookmarks into memory, coping with missing columns and damage, and then links them by parent
 * id into folders, so readRows must succeed before buildTree runs. Icons come last, because only
 * the addresses that made it into the tree are looked up. Problems on the way become messages in
 * the shared result, and what was read before them is kept where possible.
 */
#include "bookmarkimport/firefoxplacesreader.h"

#include "bookmarkimport/bookmarkicon.h"
#include "bookmarkimport/databasesnapshot.h"
#include "bookmarkimport/sqlitereader.h"
#include "sharedconstants/tnsharedconstants.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <tuple>

namespace bookmarkimport {

namespace {

// moz_bookmarks.type
constexpr int typeBookmark = 1;
constexpr int typeFolder = 2;

// One row of moz_bookmarks with its address joined in. `position` holds the id when the file has
// no position column; `type` is empty when the column is missing or the value is NULL, and
// addEntry then goes by the address.
struct Row {
    qint64 id;
    qint64 parent;
    qint64 position;
    std::optional<int> type;
    QString title;
    QString url;
};

// The top folders as Firefox names them (by guid, or in older profiles by
// moz_bookmarks_roots), in the order they are shown here.
struct KnownRoot {
    const char* guid;
    const char* rootName;
    const QString& type;
    const char* title;
    bool keptEmpty;
};
const KnownRoot knownRoots[] = {
    {"toolbar_____", "toolbar", TNBookmarkTypeBookmarkBar, "Bookmarks Toolbar", true},
    {"menu________", "menu", TNBookmarkTypeBookmarkMenu, "Bookmarks Menu", true},
    {"unfiled_____", "unfiled", TNBookmarkTypeFolder, "Other Bookmarks", false},
    {"mobile______", "mobile", TNBookmarkTypeFolder, "Mobile Bookmarks", false},
};
constexpr const char* rootGuid = "root________";
// Not among knownRoots: the id found under this key only serves to keep the tag folders out of the
// tree.
constexpr const char* tagsGuid = "tags________";

// Used once: readRows, then buildTree if that returned true. It holds references to the database,
// path and result, and buildTree still queries the database for the top folders, so all three must
// outlive it.
class PlacesReader {
public:
    PlacesReader(sqlite::Database& database, const QString& path, ImportResult& result)
        : _database(database)
        , _path(path)
        , _result(result)
    {
    }

    // False when there is no bookmarks table to read.
    bool readRows()
    {
        const std::optional<QStringList> bookmarkColumns = columns(_database, "moz_bookmarks");
        const std::optional<QStringList> placesColumns = columns(_database, "moz_places");
        // No column list at all is taken as damage; a list without id or parent, below, as a
        // database of another kind.
        if (!bookmarkColumns || !placesColumns) {
            _result.messages.append(QStringLiteral("The bookmarks file “%1” is damaged (%2): no bookmarks could be read.")
                                        .arg(_path, errorMessage(_database)));
            return false;
        }
        const QStringList& bookmarks = *bookmarkColumns;
        if (!bookmarks.contains(QLatin1String("id")) || !bookmarks.contains(QLatin1String("parent"))) {
            _result.messages.append(
                QStringLiteral("The bookmarks file “%1” holds no Firefox bookmarks: it has no moz_bookmarks table with "
                               "the columns id and parent.")
                    .arg(_path));
            return false;
        }
        const QStringList& places = *placesColumns;
        const auto has = [this, &bookmarks](const char* column) {
            if (bookmarks.contains(QLatin1String(column)))
                return true;
            _missing.append(QStringLiteral("moz_bookmarks.%1").arg(QLatin1String(column)));
            return false;
        };
        const bool hasType = has("type");
        const bool hasTitle = has("title");
        const bool hasPosition = has("position");
        // Not reported as missing when absent, since rootIds can still find the top folders
        // through moz_bookmarks_roots.
        _hasGuid = bookmarks.contains(QLatin1String("guid"));
        bool hasUrl = has("fk");
        // An fk is of use only if it can be joined to an address. Without one, the bookmarks come
        // in with their titles alone.
        if (hasUrl && !(places.contains(QLatin1String("id")) && places.contains(QLatin1String("url")))) {
            _missing.append(QStringLiteral("moz_places.url"));
            hasUrl = false;
        }
        // Only our own fragments, chosen by what the file has. In the
        // table's order, unsorted: a damaged file then gives the rows
        // before the damage.
        QByteArray sql = "SELECT b.id, b.parent, ";
        sql += hasPosition ? "b.position, " : "b.id, ";
        sql += hasType ? "b.type, " : "NULL, ";
        sql += hasTitle ? "b.title, " : "NULL, ";
        sql += hasUrl ? "p.url FROM moz_bookmarks AS b LEFT JOIN moz_places AS p ON p.id = b.fk"
                      : "NULL FROM moz_bookmarks AS b";
        sqlite::Statement statement = prepare(_database, sql);
        sqlite::Statement::Step step;
        while ((step = statement.step()) == sqlite::Statement::Step::Row) {
            Row row{statement.integer(0), statement.integer(1), statement.integer(2), std::nullopt, text(statement, 4),
                    text(statement, 5)};
            if (!statement.isNull(3))
                row.type = static_cast<int>(statement.integer(3));
            _rows.push_back(std::move(row));
        }
        // Still a success for the caller: the tree is built from the rows that came before the
        // error.
        if (step == sqlite::Statement::Step::Error) {
            _result.messages.append(
                QStringLiteral("The bookmarks file “%1” is damaged (%2)%3")
                    .arg(_path, errorMessage(_database),
                         _rows.empty() ? QStringLiteral(": no bookmarks could be read.")
                                       : QStringLiteral(": the bookmarks read before the damage are imported.")));
        }
        return true;
    }

    void buildTree()
    {
        // The query gives no order, so it is made here. Rows (id, parent, position) of (5,2,1),
        // (4,2,0), (2,1,0) become (2,1,0), (4,2,0), (5,2,1), and folder 2 then gets the indexes 1
        // and 2, in the order of their positions.
        std::stable_sort(_rows.begin(), _rows.end(), [](const Row& a, const Row& b) {
            return std::tie(a.parent, a.position, a.id) < std::tie(b.parent, b.position, b.id);
        });
        // _children stores indexes into _rows, so from here on _rows must be neither sorted nor
        // changed in size.
        for (size_t at = 0; at < _rows.size(); ++at) {
            _children[_rows[at].parent].push_back(at);
        }
        const QHash<QString, qint64> roots = rootIds();
        // The root goes by its guid; failing that, the first row with parent 0 is taken, as the
        // root folder hangs under no other.
        std::optional<qint64> root;
        if (roots.contains(QLatin1String(rootGuid)))
            root = roots.value(QLatin1String(rootGuid));
        else if (_children.contains(0) && !_children.value(0).empty())
            root = _rows[_children.value(0).front()].id;
        if (!root) {
            _result.messages.append(QStringLiteral("The bookmarks file “%1” has no root folder: no bookmarks could be "
                                                   "read.")
                                        .arg(_path));
            return;
        }
        // At most the root was named. Its folders are then read as plain folders with their own
        // titles, by the last loop.
        if (roots.size() <= 1 && !_rows.empty())
            _missing.append(QStringLiteral("the names of its top folders"));

        // Each folder is built once, where it is first met: a damaged or
        // hostile file may list one under several parents, or inside itself,
        // and the tree would grow without end. The top folders have their
        // places already; tags are folders of bookmarks again, which Firefox
        // shows elsewhere.
        QSet<qint64> topFolders{*root};
        for (const qint64 id : roots)
            topFolders.insert(id);
        // Marked as built before anything is read, so a top folder met again inside another one is
        // counted and skipped. The loop below fills the known ones through addChildren, which does
        // not ask _built about the folder it is given.
        _built = topFolders;
        QSet<qint64> shown;
        for (const KnownRoot& known : knownRoots) {
            if (!roots.contains(QLatin1String(known.guid)))
                continue;
            const qint64 id = roots.value(QLatin1String(known.guid));
            // Two guids may lead to the same id; the first in the table keeps the folder.
            if (shown.contains(id)) {
                ++_repeated;
                continue;
            }
            shown.insert(id);
            BookmarkNode folder = folderNode(known.type, QLatin1String(known.title));
            addChildren(id, folder, 1);
            if (known.keptEmpty || !folder.children.empty())
                _result.root.children.push_back(std::move(folder));
        }
        // What else lies directly under the root goes beside the top folders, at the same depth 1.
        // The tags folder is in topFolders and so passed over without being counted as repeated.
        for (size_t at : childrenOf(*root)) {
            if (!topFolders.contains(_rows[at].id))
                addEntry(_rows[at], _result.root, 1);
        }
        if (!_missing.isEmpty()) {
            _result.messages.append(
                QStringLiteral("The bookmarks file “%1” lacks %2, made by another Firefox version perhaps: the "
                               "bookmarks are imported without them.")
                    .arg(_path, _missing.join(QStringLiteral(", "))));
        }
        if (_repeated > 0) {
            _result.messages.append(
                QStringLiteral("The bookmarks file “%1” lists folders more than once or inside themselves (%2 times): "
                               "each folder is imported once, where it is first found.")
                    .arg(_path, QString::number(_repeated)));
        }
        if (_leftOut) {
            _result.messages.append(QStringLiteral("Bookmarks of “%1” nested deeper than %2 levels are left out.")
                                        .arg(_path, QString::number(maximumDepth)));
        }
    }

private:
    // The ids of the top folders by guid: from the guid column, else from
    // the table older profiles name them in.
    QHash<QString, qint64> rootIds()
    {
        // Either source gives the same keys: names from the older table are translated to guids,
        // “places” to that of the root, so buildTree needs no second case. The older table is
        // asked only when no guid matched.
        QHash<QString, qint64> ids;
        if (_hasGuid) {
            sqlite::Statement statement = prepare(_database,
                                                  "SELECT guid, id FROM moz_bookmarks WHERE guid IN ('root________', "
                                                  "'menu________', 'toolbar_____', 'unfiled_____', 'mobile______', "
                                                  "'tags________')");
            while (statement.step() == sqlite::Statement::Step::Row)
                ids.insert(text(statement, 0), statement.integer(1));
            if (!ids.isEmpty())
                return ids;
        }
        sqlite::Statement statement = prepare(_database, "SELECT root_name, folder_id FROM moz_bookmarks_roots");
        while (statement.step() == sqlite::Statement::Step::Row) {
            const QString name = text(statement, 0);
            if (name == QLatin1String("places"))
                ids.insert(QLatin1String(rootGuid), statement.integer(1));
            else if (name == QLatin1String("tags"))
                ids.insert(QLatin1String(tagsGuid), statement.integer(1));
            for (const KnownRoot& known : knownRoots) {
                if (name == QLatin1String(known.rootName))
                    ids.insert(QLatin1String(known.guid), statement.integer(1));
            }
        }
        return ids;
    }

    const std::vector<size_t>& childrenOf(qint64 id) const
    {
        // Looks up without inserting: addChildren holds the returned reference while it recurses,
        // and a new key could move the lists. Leaf folders get the shared empty list.
        static const std::vector<size_t> none;
        const auto found = _children.constFind(id);
        return found == _children.cend() ? none : *found;
    }

    void addChildren(qint64 id, BookmarkNode& folder, int depth)
    {
        for (size_t at : childrenOf(id)) {
            // Checked inside the loop, so an empty folder at the limit does not count as something
            // left out. With a limit of 3, a folder at depth 3 is kept without its entries.
            if (depth >= maximumDepth) {
                _leftOut = true;
                return;
            }
            addEntry(_rows[at], folder, depth + 1);
        }
    }

    void addEntry(const Row& row, BookmarkNode& parent, int depth)
    {
        // Without its type, an entry with an address is a bookmark.
        const int type = row.type.value_or(row.url.isNull() ? typeFolder : typeBookmark);
        if (type == typeBookmark) {
            parent.children.push_back(bookmarkNode(row.title, row.url));
        } else if (type == typeFolder) {
            if (_built.contains(row.id)) {
                ++_repeated;
                return;
            }
            // Must come before the descent. If folder 7 lists 8 and 8 lists 7, the second 7 is
            // found here already, counted once and dropped; marked afterwards, the two would call
            // each other down to the depth limit.
            _built.insert(row.id);
            BookmarkNode folder = folderNode(TNBookmarkTypeFolder, row.title);
            addChildren(row.id, folder, depth);
            parent.children.push_back(std::move(folder));
        }
        // Separators, and kinds of later versions, show nothing.
    }

    sqlite::Database& _database;
    const QString& _path;
    ImportResult& _result;
    std::vector<Row> _rows;
    QHash<qint64, std::vector<size_t>> _children;
    QSet<qint64> _built;
    qsizetype _repeated = 0;
    QStringList _missing;
    bool _hasGuid = false;
    bool _leftOut = false;
};

void collectAddresses(const BookmarkNode& node, QSet<QString>& addresses)
{
    for (const BookmarkNode& child : node.children) {
        if (!child.isFolder() && !child.url.isEmpty())
            addresses.insert(child.url);
        collectAddresses(child, addresses);
    }
}

// Icons for the bookmarks' pages from the profile's favicons.sqlite, by
// page address: the one nearest 16 pixels wide for each.
QHash<QString, QString> readIcons(const QString& faviconsPath, const QSet<QString>& addresses, QStringList& messages)
{
    QHash<QString, QString> icons;
    QString error;
    std::unique_ptr<DatabaseSnapshot> snapshot = DatabaseSnapshot::take(faviconsPath, error);
    sqlite::Database database = snapshot ? openDatabase(snapshot->path(), error) : sqlite::Database();
    // Returns the icons as they stand: none when opening or preparing fails, those found so far
    // when reading the rows breaks off.
    const auto leftOut = [&](const QString& why) {
        messages.append(QStringLiteral("The icons of “%1” are left out: %2.").arg(faviconsPath, why));
        return icons;
    };
    if (!database)
        return leftOut(error);
    // The addresses wanted, in the copy's own temporary table, so the
    // database gives only their icons.
    if (!database.execute("CREATE TEMP TABLE wanted (url TEXT PRIMARY KEY)"))
        return leftOut(errorMessage(database));
    {
        sqlite::Statement insert = prepare(database, "INSERT OR IGNORE INTO temp.wanted (url) VALUES (?1)");
        for (const QString& address : addresses) {
            bind(insert, 1, address);
            insert.step();
            // A statement that has been stepped must be reset before SQLite accepts the next
            // binding.
            insert.reset();
        }
    }
    sqlite::Statement rows = prepare(database,
                                     "SELECT p.page_url, i.data, i.width FROM temp.wanted AS w "
                                     "JOIN moz_pages_w_icons AS p ON p.page_url = w.url "
                                     "JOIN moz_icons_to_pages AS ip ON ip.page_id = p.id "
                                     "JOIN moz_icons AS i ON i.id = ip.icon_id");
    // Preparing fails when the file lacks one of the tables or columns named, so such a file ends
    // here with a message.
    if (!rows)
        return leftOut(errorMessage(database));
    QHash<QString, qint64> bestDistance;
    sqlite::Statement::Step step;
    while ((step = rows.step()) == sqlite::Statement::Step::Row) {
        const QString address = text(rows, 0);
        const qint64 width = rows.integer(2);
        // 16 pixels or the least above; else the largest below.
        const qint64 distance = width >= 16 ? width - 16 : 100000 - width;
        if (bestDistance.contains(address) && bestDistance.value(address) <= distance)
            continue;
        // Converted only when it would win, and recorded only when it converts: data that gives no
        // icon leaves the place open for a less fitting one.
        const QString icon = iconDataUrl(blob(rows, 1));
        if (icon.isNull())
            continue;
        bestDistance.insert(address, distance);
        icons.insert(address, icon);
    }
    if (step == sqlite::Statement::Step::Error)
        return leftOut(errorMessage(database));
    return icons;
}

void applyIcons(const QHash<QString, QString>& icons, BookmarkNode& node)
{
    // Addresses are compared exactly, and bookmarks of the same page all get its icon. Those
    // without one keep their iconUrl as it was.
    for (BookmarkNode& child : node.children) {
        if (!child.isFolder() && icons.contains(child.url))
            child.iconUrl = icons.value(child.url);
        applyIcons(icons, child);
    }
}

} // namespace

ImportResult readFirefoxPlaces(const QString& path)
{
    ImportResult result;
    result.root = folderNode(TNBookmarkTypeRoot, QString());
    QString error;
    // Declared before the database and so destroyed after it: the copy must exist as long as the
    // database opened on it. readIcons keeps the same order.
    std::unique_ptr<DatabaseSnapshot> snapshot = DatabaseSnapshot::take(path, error);
    sqlite::Database database = snapshot ? openDatabase(snapshot->path(), error) : sqlite::Database();
    if (!database) {
        result.messages.append(QStringLiteral("The bookmarks file “%1” cannot be read: %2.").arg(path, error));
        return result;
    }
    // A file cut short is read up to the cut; SQLite refuses one shorter
    // than its header says unless its schema is taken as it stands. Only
    // the copy is open, and nothing is written to it.
    database.execute("PRAGMA writable_schema = ON");
    if (snapshot->wasInUse()) {
        result.messages.append(QStringLiteral("The bookmarks file “%1” is in use, by a running browser most likely: "
                                              "its bookmarks are read from a copy taken now.")
                                   .arg(path));
    }
    PlacesReader reader(database, path, result);
    // The reason is in the messages already, and without rows there are no addresses to find icons
    // for.
    if (!reader.readRows())
        return result;
    reader.buildTree();
    const QString favicons = QFileInfo(path).dir().filePath(QStringLiteral("favicons.sqlite"));
    QSet<QString> addresses;
    collectAddresses(result.root, addresses);
    // A profile without favicons.sqlite is no problem worth a message, so its existence is checked
    // before readIcons would report it.
    if (!addresses.isEmpty() && QFileInfo::exists(favicons))
        applyIcons(readIcons(favicons, addresses, result.messages), result.root);
    return result;
}

} // namespace bookmarkimport
