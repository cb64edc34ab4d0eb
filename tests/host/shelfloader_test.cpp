/*
 * Checks the path a shelf bundle takes from a folder on disk to a loaded shelf: which folders are
 * searched, which bundles are found in them, and how each is loaded or skipped with a message. The
 * bundles are mostly made on the spot in a temporary folder, as an Info.json beside a copy of one
 * test library, whose principal class decides how the shelf behaves. A Host stands behind the
 * loaded shelves and is declared before them, so the pointers they are given outlive them. A main
 * view a shelf has made is deleted by the test itself, through the shelf, while that shelf still
 * exists.
 */
#include "host/bookmarkcontext.h"
#include "host/browsercontroller.h"
#include "host/hostobjects.h"
#include "host/shelfloader.h"
#include "shelf/tnshelf.h"

#include "support/qtwidgetsapplication.h"
#include "support/temporaryfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>

#include <filesystem>
#include <fstream>

namespace {

// Registered during static initialisation, so the Qt application exists before the first test runs
// and builds widgets. GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtWidgetsApplicationEnvironment);

const std::string testShelfLibrary = std::string(TEST_SHELVES) + "/TestShelf.shelf/TestShelf.so";

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

void makeFolder(const std::string& path)
{
    std::filesystem::create_directories(path);
}

// The host's four objects, as shelfhost makes them.
struct Host {
    HostAppController appController{std::make_unique<BookmarkContext>(SAMPLE_BOOKMARKS)};
    HostBrowserController browserController;
    HostBookmarkFactory bookmarkFactory;
    HostWebHistory webHistory;

    // Hands out addresses of the members, so the Host must stay in place and outlive each shelf
    // loaded with them.
    HostObjects objects() { return {&appController, &browserController, &bookmarkFactory, &webHistory}; }
};

TEST(HostShelfSearch, FoldersComeInOrder)
{
    TemporaryFolder data;
    // The doubled colon leaves an empty entry between the two paths. It must be dropped: two
    // folders from here, then the installed, the data and the build folder make the five expected
    // below.
    ScopedEnvironment path("CORVANE_SHELF_PATH", "/first/shelves::/second/shelves");
    ScopedEnvironment dataHome("XDG_DATA_HOME", data.path().string());
    const QStringList folders = shelfSearchFolders();
    ASSERT_EQ(folders.size(), 5);
    EXPECT_EQ(folders[0], "/first/shelves");
    EXPECT_EQ(folders[1], "/second/shelves");
    // Where an installed program keeps them, beside itself.
    EXPECT_EQ(folders[2], QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../lib/corvane/shelves"));
    EXPECT_EQ(folders[3], qs(data / "Corvane/shelves"));
    // This program runs from the build tree.
    EXPECT_EQ(folders[4], BUILD_SHELVES);
}

TEST(HostShelfSearch, EveryShelfFolderInTheFoldersOrder)
{
    TemporaryFolder folder;
    for (const char* bundle : {"first/Feeds.shelf", "second/Feeds.shelf", "second/Bookmarks.shelf", "second/Notes.txt"})
        makeFolder(folder / bundle);
    // A file is no bundle, whatever its name.
    std::ofstream(folder / "second/Plain.shelf") << "not a folder";

    // A missing folder is passed over, and the repeated first one adds nothing. Both Feeds.shelf
    // bundles stay, because choosing between equal names is left to loadShelves. Within a folder
    // the order is by name: Bookmarks comes before Feeds, though it was made later.
    const QStringList bundles = findShelfBundles(
        {qs(folder / "first"), qs(folder / "missing"), qs(folder / "second"), qs(folder / "first")});
    EXPECT_EQ(bundles, QStringList({qs(folder / "first/Feeds.shelf"), qs(folder / "second/Bookmarks.shelf"),
                                    qs(folder / "second/Feeds.shelf")}));
}

// Of bundles with one name the first that makes a shelf is shown: a broken
// one does not hide the next, a working one does.
TEST(HostShelfSearch, TheFirstBundleOfANameThatLoadsWins)
{
    TemporaryFolder folder;
    const auto bundle = [&](const std::string& path, const std::string& principalClass, const std::string& title) {
        makeFolder(folder / path);
        std::ofstream(folder / (path + "/Info.json"))
            << "{\"TNShelfTitle\": \"" << title << "\", \"NSPrincipalClass\": \"" << principalClass
            << "\", \"TNShelfLibrary\": \"Library.so\"}";
        // Each bundle gets its own copy of the same library, so two bundles differ only in path,
        // title and principal class.
        std::filesystem::copy_file(testShelfLibrary, folder / (path + "/Library.so"));
    };
    // The search yields early/Empty, early/Same, middle/Same, late/Empty, late/Same. The first two
    // fail and leave their names free, so Middle and then Filled load. By late/Same the name is
    // taken, so it is passed over without a message: two shelves and two messages from five
    // bundles.
    bundle("early/Same.shelf", "ThrowingShelf", "Early");
    makeFolder(folder / "early/Empty.shelf");
    bundle("middle/Same.shelf", "BarlessShelf", "Middle");
    bundle("late/Same.shelf", "BarlessShelf", "Late");
    bundle("late/Empty.shelf", "BarlessShelf", "Filled");

    Host host;
    QStringList messages;
    const QStringList bundles = findShelfBundles({qs(folder / "early"), qs(folder / "middle"), qs(folder / "late")});
    const auto shelves = loadShelves(bundles, host.objects(), [&](const QString& line) { messages.append(line); });

    ASSERT_EQ(shelves.size(), 2u);
    EXPECT_EQ(shelves[0]->title(), "Middle");
    EXPECT_EQ(shelves[1]->title(), "Filled");
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    const QString emptySkipped = QStringLiteral("shelfhost: skipping %1: ").arg(qs(folder / "early/Empty.shelf"));
    EXPECT_TRUE(messages[0].startsWith(emptySkipped)) << messages[0].toStdString();
    // An exception thrown inside the plug-in is caught by the loader and becomes a skip message
    // with its type and text, so the bundles after it still get their turn.
    EXPECT_EQ(messages[1], QStringLiteral("shelfhost: skipping %1: createShelf(\"ThrowingShelf\") threw "
                                          "std::runtime_error: the shelf would not be made")
                               .arg(qs(folder / "early/Same.shelf")));
}

TEST(HostShelfLoading, EachStepInOrderWithTheHostObjectsSetBetween)
{
    Host host;
    QString reason;
    const std::unique_ptr<LoadedShelf> loaded =
        loadShelf(QStringLiteral(TEST_SHELVES "/TestShelf.shelf"), host.objects(), &reason);
    ASSERT_TRUE(loaded) << reason.toStdString();
    // The test shelf logs its calls in a property, so their order can be read afterwards. The host
    // objects must arrive after initWithBundle and before loadMainNib, and the view exists only
    // once the nib is loaded, in time for didLoad.
    TNShelf* shelf = loaded->shelf();

    // host=<app><browser><bookmark factory><web history>; view: the nib's.
    EXPECT_EQ(shelf->property("calls").toStringList(), QStringList({
                                                           "initWithBundle host=0000 view=0",
                                                           "loadMainNib host=1111 view=0",
                                                           "didLoad host=1111 view=1",
                                                       }));
    EXPECT_EQ(shelf->appController(), &host.appController);
    EXPECT_EQ(shelf->browserController(), &host.browserController);
    EXPECT_EQ(shelf->bookmarkFactory(), &host.bookmarkFactory);
    EXPECT_EQ(shelf->webHistory(), &host.webHistory);
    // HostObjects carries no context of its own; the shelf has to end up with the one the app
    // controller holds.
    EXPECT_EQ(shelf->managedObjectContext(), host.appController.bookmarkContext());
    EXPECT_EQ(loaded->title(), "Test Shelf");
    ASSERT_TRUE(shelf->mainView());
    const auto* label = shelf->mainView()->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "The test shelf");
    // Nobody else owns the view until a window takes it.
    delete shelf->mainView();
}

// Bundles that make no shelf, each with what its skip message must say.
struct BrokenBundle {
    // Folder name without the ".shelf" suffix, also used as the trace label when a check fails.
    const char* name;
    // Text of Info.json, written as it stands even if it is not valid JSON; without a value no
    // such file is made.
    std::optional<std::string> info;
    // Copied into the bundle as "Library.so".
    std::optional<std::string> library;
    // A part of the expected message, not the whole of it.
    const char* reason;
};

// An empty argument leaves its key out: info("TestShelf", "") gives {"TNShelfTitle": "Broken",
// "NSPrincipalClass": "TestShelf"}. The names go in unescaped, so they must not contain quotes or
// backslashes.
std::string info(const std::string& principalClass, const std::string& library = "Library.so")
{
    std::string text = "{\"TNShelfTitle\": \"Broken\"";
    if (!principalClass.empty())
        text += ", \"NSPrincipalClass\": \"" + principalClass + "\"";
    if (!library.empty())
        text += ", \"TNShelfLibrary\": \"" + library + "\"";
    return text + "}";
}

TEST(HostShelfLoading, BrokenBundlesAreSkippedWithOneMessageEachAndTheOthersLoad)
{
    TemporaryFolder folder;
    const std::string textLibrary = folder / "text.so";
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is copied into a bundle.
    std::ofstream(textLibrary) << "no library at all";
    // The rows go deeper into loading step by step, from a missing Info.json to a shelf that
    // refuses its bundle. Where a key is left out, a working library is still present, so only the
    // missing key can stop the bundle. MissingLibrary holds a good Library.so too, but Info.json
    // names Gone.so, and the name decides.
    const std::vector<BrokenBundle> broken = {
        {"NoInfo", std::nullopt, std::nullopt, "Info.json"},
        {"UnreadableInfo", "{\"NSPrincipalClass\": ", std::nullopt, "Info.json"},
        {"ListInfo", "[\"TestShelf\"]", std::nullopt, "Info.json"},
        {"NoClass", info(""), testShelfLibrary, "names no NSPrincipalClass"},
        {"NoLibraryNamed", info("TestShelf", ""), testShelfLibrary, "names no TNShelfLibrary"},
        {"MissingLibrary", info("TestShelf", "Gone.so"), testShelfLibrary, "Gone.so is missing"},
        {"TextLibrary", info("TestShelf"), textLibrary, "cannot load"},
        {"OtherPlugin", info("TestShelf"), NOT_A_SHELF_LIBRARY, "is not a shelf plug-in"},
        {"UnknownClass", info("NoSuchShelf"), testShelfLibrary, "makes no shelf of class NoSuchShelf"},
        {"Refusing", info("RefusingShelf"), testShelfLibrary, "did not take its bundle"},
    };
    QStringList bundles;
    for (const BrokenBundle& bundle : broken) {
        const std::string path = folder / (std::string(bundle.name) + ".shelf");
        makeFolder(path);
        if (bundle.info)
            std::ofstream(path + "/Info.json") << *bundle.info;
        if (bundle.library)
            std::filesystem::copy_file(*bundle.library, path + "/Library.so");
        bundles.append(qs(path));
    }
    // Good ones among them: the built test shelf, and one without a title.
    const std::string untitled = folder / "Untitled.shelf";
    makeFolder(untitled);
    std::ofstream(untitled + "/Info.json") << "{\"NSPrincipalClass\": \"BarlessShelf\", \"TNShelfLibrary\": \"L.so\"}";
    std::filesystem::copy_file(testShelfLibrary, untitled + "/L.so");
    // Placed between ListInfo and NoClass, so a good bundle has failures on both sides. Loaded
    // bundles give no message, so messages[i] still belongs to broken[i].
    bundles.insert(3, QStringLiteral(TEST_SHELVES "/TestShelf.shelf"));
    bundles.append(qs(untitled));

    Host host;
    QStringList messages;
    const auto shelves = loadShelves(bundles, host.objects(), [&](const QString& line) { messages.append(line); });

    ASSERT_EQ(shelves.size(), 2u);
    EXPECT_EQ(shelves[0]->title(), "Test Shelf");
    // Without a TNShelfTitle the bundle's folder name, suffix included, serves as the title.
    EXPECT_EQ(shelves[1]->title(), "Untitled.shelf");
    ASSERT_EQ(messages.size(), static_cast<qsizetype>(broken.size()));
    for (std::size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(broken[i].name);
        const QString prefix = QStringLiteral("shelfhost: skipping %1: ").arg(qs(folder / broken[i].name) + ".shelf");
        EXPECT_TRUE(messages[i].startsWith(prefix)) << messages[i].toStdString();
        EXPECT_TRUE(messages[i].contains(QLatin1String(broken[i].reason))) << messages[i].toStdString();
        EXPECT_GT(messages[i].size(), prefix.size() + 8) << "a reason, not just a word";
        EXPECT_FALSE(messages[i].contains('\n'));
    }
    // Must run before the vector goes out of scope, since the views are reached through the
    // shelves. Deleting a null pointer does nothing, so a shelf without a view may be among them.
    for (const auto& shelf : shelves)
        delete shelf->shelf()->mainView();
}

} // namespace
