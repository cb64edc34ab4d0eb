#include "bookmarkimport/browserprofiles.h"

#include "bookmarkimport/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace bookmarkimport {

namespace {

struct BrowserFolder {
    const char* browser;
    // Under the home folder, or under the configuration folder.
    const char* folder;
    bool inConfig;
};

const BrowserFolder firefoxFolders[] = {
    {"Firefox", ".mozilla/firefox", false},
    {"Firefox", "snap/firefox/common/.mozilla/firefox", false},
    {"Firefox", ".var/app/org.mozilla.firefox/.mozilla/firefox", false},
    {"LibreWolf", ".librewolf", false},
    {"Waterfox", ".waterfox", false},
};

const BrowserFolder chromiumFolders[] = {
    {"Chromium", "chromium", true},
    {"Chromium", "snap/chromium/common/chromium", false},
    {"Google Chrome", "google-chrome", true},
    {"Google Chrome Beta", "google-chrome-beta", true},
    {"Brave", "BraveSoftware/Brave-Browser", true},
    {"Vivaldi", "vivaldi", true},
    {"Microsoft Edge", "microsoft-edge", true},
    {"Opera", "opera", true},
};

// A profile list is some KiB, Chromium's "Local State" some hundred: a
// larger one is no browser's, and is not read.
constexpr qint64 maximumProfileListBytes = qint64(16) * 1024 * 1024;

// A file as the system knows it, whichever path leads to it.
using FileIdentity = std::pair<dev_t, ino_t>;

// The bookmark files found so far, so that a file reached by several paths
// (profiles listed again and again, a folder linked into another) is
// offered once.
using SeenFiles = std::set<FileIdentity>;

// True when `path` is a regular file not seen before, and now seen.
bool isNewRegularFile(const QString& path, SeenFiles& seen)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    return seen.insert({status.st_dev, status.st_ino}).second;
}

// The bytes of a browser's profile list: only a regular file (a FIFO would
// hang the first start, /dev/zero fill the memory) of a bounded size;
// nothing when it cannot be read.
QByteArray profileList(const QString& path)
{
    const OpenedFile opened = openRegularFile(path, maximumProfileListBytes);
    return opened.file ? opened.file->read(maximumProfileListBytes) : QByteArray();
}

QString folderOf(const BrowserFolder& known, const QString& home, const QString& configHome)
{
    return QDir(known.inConfig ? configHome : home).filePath(QLatin1String(known.folder));
}

// An INI file's groups in file order, each with its keys: profiles.ini is
// simple, and QSettings would read escapes into its paths.
std::vector<std::pair<QString, QHash<QString, QString>>> iniGroups(const QString& path)
{
    std::vector<std::pair<QString, QHash<QString, QString>>> groups;
    const QByteArray bytes = profileList(path);
    for (QByteArrayView rest(bytes); !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\n');
        const QString line = QString::fromUtf8(end < 0 ? rest : rest.first(end)).trimmed();
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            groups.emplace_back(line.mid(1, line.size() - 2), QHash<QString, QString>());
        } else if (const qsizetype equals = line.indexOf(QLatin1Char('=')); equals > 0 && !groups.empty()) {
            groups.back().second.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
        }
    }
    return groups;
}

// The profile folders of a Firefox-family folder, the default ones first.
std::vector<std::pair<QString, QString>> firefoxProfiles(const QString& folder)
{
    std::vector<std::pair<QString, QString>> profiles; // folder, name
    QSet<QString> defaults;
    const QDir base(folder);
    const auto profilePath = [&base](const QString& path, bool relative) {
        const QString clean = QDir::cleanPath(path);
        // A relative profile stays inside the browser's folder.
        if (relative && (clean.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(clean)))
            return QString();
        return relative ? base.filePath(clean) : clean;
    };
    for (const auto& [group, keys] : iniGroups(base.filePath(QStringLiteral("profiles.ini")))) {
        if (group.startsWith(QLatin1String("Install")) && keys.contains(QStringLiteral("Default")))
            defaults.insert(profilePath(keys.value(QStringLiteral("Default")), true));
        if (!group.startsWith(QLatin1String("Profile")) || !keys.contains(QStringLiteral("Path")))
            continue;
        const bool relative = keys.value(QStringLiteral("IsRelative"), QStringLiteral("1")) != QLatin1String("0");
        const QString path = profilePath(keys.value(QStringLiteral("Path")), relative);
        if (path.isEmpty())
            continue;
        if (keys.value(QStringLiteral("Default")) == QLatin1String("1"))
            defaults.insert(path);
        profiles.emplace_back(path, keys.value(QStringLiteral("Name")));
    }
    std::stable_partition(profiles.begin(), profiles.end(),
                          [&defaults](const auto& profile) { return defaults.contains(profile.first); });
    return profiles;
}

// The names Chromium shows for its profile folders, from "Local State".
QHash<QString, QString> chromiumProfileNames(const QString& folder)
{
    QHash<QString, QString> names;
    const QJsonDocument state =
        QJsonDocument::fromJson(profileList(QDir(folder).filePath(QStringLiteral("Local State"))));
    const QJsonObject cache =
        state.object().value(QLatin1String("profile")).toObject().value(QLatin1String("info_cache")).toObject();
    for (auto profile = cache.begin(); profile != cache.end(); ++profile)
        names.insert(profile.key(), profile.value().toObject().value(QLatin1String("name")).toString());
    return names;
}

QString labelled(const char* browser, const QString& profile, bool several)
{
    const QString name = QLatin1String(browser);
    return several && !profile.isEmpty() ? QStringLiteral("%1 (%2)").arg(name, profile) : name;
}

void addFirefox(const BrowserFolder& known, const QString& folder, SeenFiles& seen,
                std::vector<BrowserBookmarks>& found)
{
    std::vector<std::pair<QString, QString>> profiles;
    for (const auto& [path, name] : firefoxProfiles(folder)) {
        if (isNewRegularFile(QDir(path).filePath(QStringLiteral("places.sqlite")), seen))
            profiles.emplace_back(path, name.isEmpty() ? QFileInfo(path).fileName() : name);
    }
    // The default profiles come first.
    for (const auto& [path, name] : profiles) {
        found.push_back({labelled(known.browser, name, profiles.size() > 1),
                         QDir(path).filePath(QStringLiteral("places.sqlite")), BookmarkFormat::FirefoxPlaces,
                         path == profiles.front().first});
    }
}

void addChromium(const BrowserFolder& known, const QString& folder, SeenFiles& seen,
                 std::vector<BrowserBookmarks>& found)
{
    const QDir base(folder);
    QStringList profiles = base.entryList({QStringLiteral("Profile *")}, QDir::Dirs);
    // "Profile 2" before "Profile 10".
    std::sort(profiles.begin(), profiles.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    profiles.prepend(QStringLiteral("Default"));
    // Opera keeps one profile in the folder itself.
    profiles.append(QStringLiteral("."));
    const QHash<QString, QString> names = chromiumProfileNames(folder);
    std::vector<std::pair<QString, QString>> existing;
    for (const QString& profile : profiles) {
        const QString path = QDir::cleanPath(base.filePath(profile + QStringLiteral("/Bookmarks")));
        if (isNewRegularFile(path, seen))
            existing.emplace_back(path, names.value(profile, profile == QLatin1String(".") ? QString() : profile));
    }
    // "Default" first, when it is there.
    for (const auto& [path, name] : existing)
        found.push_back({labelled(known.browser, name, existing.size() > 1), path, BookmarkFormat::ChromiumJson,
                         path == existing.front().first});
}

} // namespace

std::vector<BrowserBookmarks> findBrowserBookmarks(const QString& home, const QString& configHome)
{
    std::vector<BrowserBookmarks> found;
    SeenFiles seen;
    for (const BrowserFolder& known : firefoxFolders)
        addFirefox(known, folderOf(known, home, configHome), seen, found);
    for (const BrowserFolder& known : chromiumFolders)
        addChromium(known, folderOf(known, home, configHome), seen, found);
    return found;
}

std::vector<BrowserBookmarks> findBrowserBookmarks()
{
    return findBrowserBookmarks(QDir::homePath(),
                                QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString browserNameForPath(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto within = [&absolute](const BrowserFolder& known) {
        return absolute.contains(QLatin1Char('/') + QLatin1String(known.folder) + QLatin1Char('/'));
    };
    for (const BrowserFolder& known : firefoxFolders) {
        if (within(known))
            return QLatin1String(known.browser);
    }
    for (const BrowserFolder& known : chromiumFolders) {
        if (within(known))
            return QLatin1String(known.browser);
    }
    return QFileInfo(path).fileName();
}

} // namespace bookmarkimport
