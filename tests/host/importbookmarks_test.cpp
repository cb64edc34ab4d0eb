// The window's bookmark imports: File → "Import Bookmarks…" and the offer,
// at a first start, of the browsers' bookmarks, with the real bookmark
// shelf showing what they brought.
#include "bookmarkimport/hostimport.h"
#include "host/bookmarkimportactions.h"
#include "host/browserimportoffer.h"
#include "host/hostwindow.h"
#include "platform/ui/itemviewcontent.h"

#include "support/files.h"
#include "support/temporaryfolder.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

const QString bookmarkShelf = QStringLiteral(BUILD_SHELVES "/BookmarkShelf.shelf");

// A person's home with nothing in it yet: data, settings and browser
// profiles all in the test's folder.
class ImportBookmarksTest : public ::testing::Test {
protected:
    // The folder is declared ahead of the four variables because their initialisers read it;
    // moving it below them would use it before it is constructed.
    ImportBookmarksTest()
        : _home("HOME", folder / "home")
        , _dataHome("XDG_DATA_HOME", folder / "data")
        , _configHome("XDG_CONFIG_HOME", folder / "config")
        , _runtimeDir("XDG_RUNTIME_DIR", folder / "runtime")
    {
        for (const char* made : {"home", "data", "config", "runtime"})
            std::filesystem::create_directories(folder.path() / made);
        // Mode 0700, which the XDG base directory specification asks of the runtime folder.
        std::filesystem::permissions(folder.path() / "runtime", std::filesystem::perms::owner_all);
        QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
        QCoreApplication::setApplicationName(QStringLiteral("shelfhost"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qs(folder / "config"));
    }

    void SetUp() override
    {
        if (!QFileInfo::exists(bookmarkShelf + QStringLiteral("/Info.json")))
            GTEST_SKIP() << "the bookmark shelf is not built";
    }

    // A window with the bookmark shelf; `bookmarks` empty: as started
    // without --bookmarks.
    std::unique_ptr<HostWindow> makeWindow(const QString& bookmarks = QString())
    {
        HostOptions options;
        options.bookmarksPath = bookmarks;
        options.opensBrowser = false;
        auto window = std::make_unique<HostWindow>(options);
        window->loadShelves({bookmarkShelf});
        return window;
    }

    // Makes the parent folders too, so a name such as "config/chromium/Default/Bookmarks" works in
    // an empty home. Returns the full path, which the tests also look for in messages.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = folder / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, text);
        return path;
    }

    // Whether the bookmark shelf's tree holds a row at this path of titles.
    static bool shelfShows(HostWindow& window, const QStringList& titles)
    {
        // Anything but exactly one tab counts as not showing. A false result can therefore also
        // mean that no shelf loaded, so a check for absence is worth more beside one that expects
        // true.
        if (window.sidePanel()->count() != 1)
            return false;
        // The page may hold several item views; one with the whole path is enough. The path
        // {"Imported from mine.xbel", "Bar", "X"} asks for row X under Bar under that top row.
        for (QAbstractItemView* view : window.sidePanel()->widget(0)->findChildren<QAbstractItemView*>()) {
            if (view->model() && platform::indexAtTitlePath(*view->model(), titles).isValid())
                return true;
        }
        return false;
    }

    // The summary's text; empty when none shows.
    static std::string result(HostWindow& window)
    {
        // The box may not exist yet, or exist and be hidden; both read as no summary.
        const QMessageBox* box = window.bookmarkImportActions().resultBox();
        return box && box->isVisible() ? box->text().toStdString() : std::string();
    }

    // Chooses the file in the dialog of the File menu's entry.
    static void importThroughTheMenu(HostWindow& window, const std::string& path)
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on to its own checks.
        const auto* menu = window.findChild<QMenu*>(QStringLiteral("fileMenu"));
        ASSERT_TRUE(menu);
        QAction* entry = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Import Bookmarks…"))
                entry = action;
        }
        ASSERT_TRUE(entry);
        // trigger() has to return with the dialog still open: a dialog run in its own event loop
        // would block here, before the file is selected.
        entry->trigger();
        QFileDialog* dialog = window.bookmarkImportActions().fileDialog();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        // accept() is protected in QFileDialog but public and virtual in QDialog, so the cast
        // below still reaches the file dialog's own version.
        dialog->selectFile(qs(path));
        // As the dialog's Open button does.
        static_cast<QDialog*>(dialog)->accept();
    }

    // The person's own bookmarks file, under the data folder that XDG_DATA_HOME names. It doesn't
    // exist until an import makes it or a test writes it.
    std::string hostFile() const { return folder / "data/Corvane/bookmarks.xbel"; }

    TemporaryFolder folder;

private:
    ScopedEnvironment _home;
    ScopedEnvironment _dataHome;
    ScopedEnvironment _configHome;
    ScopedEnvironment _runtimeDir;
};

TEST_F(ImportBookmarksTest, TheMenuImportShowsTheNewFolderInTheShelfAtOnce)
{
    const std::string xbel = write("mine.xbel", R"(<xbel><folder toolbar="yes"><title>Bar</title>
<bookmark href="https://x.example/"><title>X</title></bookmark></folder></xbel>)");
    const std::string html = write("exported.html", R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<DL><p><DT><H3>News</H3><DL><p><DT><A HREF="https://news.example/">Morning</A></DL><p></DL><p>)");
    // Started without --bookmarks and without a file of the person's own:
    // the first import makes it, and the window shows it from then on.
    auto window = makeWindow();
    struct Step {
        std::string path;
        QStringList shown;
    };
    // Both steps use the same window, so the second import has to be added beside the first. Each
    // lands in a new top folder named after its file: the HTML one gives "Imported from
    // exported.html", then News, then Morning.
    for (const Step& step : {Step{xbel, {"Imported from mine.xbel", "Bar", "X"}},
                             Step{html, {"Imported from exported.html", "News", "Morning"}}}) {
        SCOPED_TRACE(step.path);
        importThroughTheMenu(*window, step.path);
        // A plain success opens no box; the status bar alone reports it.
        EXPECT_EQ(result(*window), "");
        EXPECT_EQ(window->statusBar()->currentMessage(),
                  QStringLiteral("Imported bookmarks from ") + QFileInfo(qs(step.path)).fileName());
        EXPECT_TRUE(shelfShows(*window, step.shown));
    }
    EXPECT_TRUE(shelfShows(*window, {"Imported from mine.xbel", "Bar", "X"})) << "the first import stays";
    EXPECT_EQ(window->sidePanel()->tabText(0), "Bookmarks");
}

TEST_F(ImportBookmarksTest, ABadFileGivesOneWarningNamingItAndChangesNothing)
{
    // Written before the window is made, so that the window starts with it and has something to
    // lose.
    const std::string host = write("data/Corvane/bookmarks.xbel",
                                   "<xbel><folder><title>Mine</title><bookmark href='https://m.example/'/></folder></xbel>");
    auto window = makeWindow();
    ASSERT_TRUE(shelfShows(*window, {"Mine"}));
    struct Case {
        std::string path;
        const char* says;
    };
    // An unknown kind, JSON under Chromium's file name but without the "roots" that the profiles
    // in FirstStartTest have, and a file with no content. The files are written once, before the
    // first pass.
    for (const Case& bad : {
             Case{write("notes.txt", "just some notes"), "is of no kind known here"},
             Case{write("Bookmarks", R"({"bookmarks": []})"), "is no Chromium bookmarks file"},
             Case{write("empty.html", ""), "is empty"},
         }) {
        SCOPED_TRACE(bad.path);
        // Read anew for each case, so a change is blamed on the import that made it.
        const std::string before = fileContents(host);
        // An old message would hide whether this import wrote one; a failed import must leave the
        // bar empty.
        window->statusBar()->clearMessage();
        window->bookmarkImportActions().importFile(qs(bad.path));
        const std::string said = result(*window);
        const std::string name = QFileInfo(qs(bad.path)).fileName().toStdString();
        EXPECT_TRUE(said.starts_with("No bookmarks were imported from “" + name + "”.")) << said;
        // The opening sentence names the file alone, while the reason after it quotes the full
        // path, as in “…/empty.html” is empty.
        EXPECT_NE(said.find("“" + bad.path + "” " + bad.says), std::string::npos) << said;
        EXPECT_EQ(window->bookmarkImportActions().resultBox()->icon(), QMessageBox::Warning);
        EXPECT_EQ(window->statusBar()->currentMessage(), "");
        EXPECT_EQ(fileContents(host), before);
        EXPECT_TRUE(shelfShows(*window, {"Mine"}));
    }
}

// A window on a file given with --bookmarks keeps showing it; the import
// goes to the person's own file, and the summary says so.
TEST_F(ImportBookmarksTest, AWindowOnAnotherFileSaysWhereTheImportWent)
{
    const std::string shown = write("shown.xbel", "<xbel><folder><title>Shown</title></folder></xbel>");
    const std::string source =
        write("source.xbel", "<xbel><bookmark href='https://s.example/'><title>S</title></bookmark></xbel>");
    auto window = makeWindow(qs(shown));
    window->bookmarkImportActions().importFile(qs(source));
    const std::string said = result(*window);
    // Two paths belong in the summary: where the bookmarks went and what this window goes on
    // showing.
    EXPECT_NE(said.find(hostFile()), std::string::npos) << said;
    EXPECT_NE(said.find("this window shows “" + shown + "”"), std::string::npos) << said;
    // The import did succeed, so the status bar reports it as usual, in addition to the box.
    EXPECT_EQ(window->statusBar()->currentMessage(), "Imported bookmarks from source.xbel");
    EXPECT_TRUE(shelfShows(*window, {"Shown"}));
    EXPECT_FALSE(shelfShows(*window, {"Imported from source.xbel"}));
    // The shelf can't show this import, so the file itself has to prove that it arrived.
    EXPECT_NE(fileContents(hostFile()).find("https://s.example/"), std::string::npos);

    // Given the person's own file, the window shows the import at once.
    auto own = makeWindow(qs(hostFile()));
    // The first import has made the file by now. The same source is taken a second time, and since
    // this window shows the file it went to, no box is needed.
    own->bookmarkImportActions().importFile(qs(source));
    EXPECT_EQ(result(*own), "");
    EXPECT_TRUE(shelfShows(*own, {"Imported from source.xbel", "S"}));
}

class FirstStartTest : public ImportBookmarksTest {
protected:
    // Runs after the base constructor, so the folder and the settings path are already in place.
    // Both profiles hold the same bookmarks; only the profile's name tells their imports apart.
    FirstStartTest()
    {
        // Two Chromium profiles: "Default" is the one checked.
        const std::string json = R"({"roots": {"bookmark_bar": {"name": "Bookmarks bar", "type": "folder",
            "children": [{"name": "A", "type": "url", "url": "https://a.example/"}]}}})";
        write("config/chromium/Default/Bookmarks", json);
        write("config/chromium/Profile 1/Bookmarks", json);
    }

    // A new QSettings object on each call reads the stored state. A key that was not written gives
    // false, the same as a stored false.
    static bool offered() { return QSettings().value(QStringLiteral("OfferedBrowserImport")).toBool(); }
};

TEST_F(FirstStartTest, TheOfferComesOnceAndImportsTheCheckedBrowsers)
{
    struct Answer {
        const char* name;
        bool import;
    };
    for (const Answer& answer : {Answer{"not now", false}, Answer{"import", true}}) {
        SCOPED_TRACE(answer.name);
        // The setting and the bookmarks file each hold the offer back, so both go before each pass
        // to make it a first start again. Removing a file that isn't there is no error.
        QSettings().remove(QStringLiteral("OfferedBrowserImport"));
        std::filesystem::remove(hostFile());
        auto window = makeWindow();
        ASSERT_TRUE(window->offerBrowserImport());
        BrowserImportOffer* offer = window->bookmarkImportActions().offerDialog();
        ASSERT_TRUE(offer);
        EXPECT_TRUE(offer->isVisible());
        // ASSERT, since the lines below index both boxes.
        ASSERT_EQ(offer->boxes().size(), 2);
        EXPECT_EQ(offer->boxes()[0]->text(), "Chromium (Default)");
        EXPECT_TRUE(offer->boxes()[0]->isChecked());
        EXPECT_EQ(offer->boxes()[1]->text(), "Chromium (Profile 1)");
        EXPECT_FALSE(offer->boxes()[1]->isChecked());
        EXPECT_FALSE(window->offerBrowserImport()) << "one offer at a time";

        if (answer.import)
            offer->importButton()->click();
        else
            offer->findChild<QPushButton*>(QStringLiteral("notNowButton"))->click();
        // Declining is an answer too: the setting is stored in both passes.
        EXPECT_TRUE(offered());
        // The answer doubles as the expected value: "not now" leaves no file and no folder in the
        // shelf, "import" makes both.
        EXPECT_EQ(std::filesystem::exists(hostFile()), answer.import);
        EXPECT_EQ(shelfShows(*window, {"Imported from Chromium (Default)", "Bookmarks bar", "A"}), answer.import);
        EXPECT_FALSE(shelfShows(*window, {"Imported from Chromium (Profile 1)"}));

        // The next start asks nothing.
        auto next = makeWindow();
        // After "not now" there is no bookmarks file, so the stored setting alone has to hold the
        // offer back.
        EXPECT_FALSE(next->offerBrowserImport());
        EXPECT_FALSE(next->bookmarkImportActions().offerDialog());
    }
}

TEST_F(FirstStartTest, NoOfferWithBookmarksOfOneOwnOrAGivenFile)
{
    const std::string given = write("given.xbel", "<xbel/>");
    // No file of the person's own exists yet, so the given path alone prevents the offer.
    EXPECT_FALSE(makeWindow(qs(given))->offerBrowserImport());
    // Even a file without a single bookmark counts as the person's own.
    write("data/Corvane/bookmarks.xbel", "<xbel/>");
    EXPECT_FALSE(makeWindow()->offerBrowserImport());
    // Nothing was asked, so nothing is stored. It also shows that the setting wasn't the reason
    // for the two refusals above.
    EXPECT_FALSE(offered());
}

// A picture is taken without asking anything, and nothing is remembered.
TEST_F(FirstStartTest, AScreenshotRunNeverOffers)
{
    QProcess process;
    // A copy of this process's environment, so the child gets the fixture's folders, with the two
    // Chromium profiles that would otherwise bring the offer.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt's offscreen platform needs no display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("SHELFHOST_NO_BROWSER", "1");
    environment.insert("CORVANE_SHELF_PATH", BUILD_SHELVES);
    process.setProcessEnvironment(environment);
    process.start(SHELFHOST, {"--screenshot", qs(folder / "window.png")});
    // Bounds a hung program, not a slow one.
    ASSERT_TRUE(process.waitForFinished(60000));
    // Read only after the process has finished, since exitCode() means nothing before that.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // file_size() throws if the picture is missing, which fails the test as well.
    EXPECT_GT(std::filesystem::file_size(folder / "window.png"), 0u);
    EXPECT_FALSE(std::filesystem::exists(hostFile()));
    // The native settings file for this organisation and application under the config folder. The
    // key must be absent altogether, which is stricter than offered() returning false.
    EXPECT_EQ(fileContents(folder / "config/Corvane/shelfhost.conf").find("OfferedBrowserImport"), std::string::npos);
}

} // namespace
