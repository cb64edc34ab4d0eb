/*
 * Imports and exports subscription files through a window's actions, then checks the stored feeds,
 * the result box and the status bar. A test writes a file into its own folder, hands the path
 * straight to importFile() or exportFile(), and looks at the outcome at once, so both must be
 * finished when they return. The box appears when something was imported or went wrong, while a
 * good export is told in the status bar only. The file dialogs are tested by themselves, and only
 * for opening and closing.
 */
#include "hostfeedsfixture.h"

#include "host/subscriptionactions.h"
#include "subscriptions/opml.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStatusBar>

namespace {

class OPMLTransferTest : public HostFeedsTest {
protected:
    OPMLTransferTest()
        : window(makeWindow())
    {
    }

    SubscriptionActions& actions() { return window->subscriptionActions(); }

    // The text of the box that tells how it went; empty when none shows.
    std::string result()
    {
        // A box that exists but is hidden counts as none, so an earlier result cannot pass for a
        // new one.
        const QMessageBox* box = actions().resultBox();
        return box && box->isVisible() ? box->text().toStdString() : std::string();
    }

    std::unique_ptr<HostWindow> window;
};

TEST_F(OPMLTransferTest, AnImportSubscribesTheGoodEntriesAndNamesEveryOtherWithItsReason)
{
    subscribe({"https://known.example/feed"});
    const std::string file = folder / "subscriptions.opml";
    // Seven entries carry an address. A, B inside the folder, and C once its spaces are trimmed
    // are good; the ftp address, the known feed, the second A and the host with a space are left
    // out, and are reported in the order of the file.
    writeFile(file, R"(<?xml version="1.0"?>
<opml version="2.0"><head><title>Mine</title></head><body>
  <outline text="A" xmlUrl="https://a.example/feed"/>
  <outline text="Folder">
    <outline text="B" xmlUrl="https://b.example/feed"/>
    <outline text="Old" xmlUrl="ftp://old.example/feed"/>
    <outline text="Known" xmlUrl="https://known.example/feed"/>
  </outline>
  <outline text="A again" xmlUrl="https://a.example/feed"/>
  <outline text="C" xmlUrl=" https://c.example/feed "/>
  <outline text="Broken" xmlUrl="https://bad example/feed"/>
</body></opml>)");
    actions().importFile(qs(file));

    // Compared in the order of the addresses, which is why the feed stored first stands last.
    EXPECT_EQ(storedAddresses(), (std::vector<std::string>{"https://a.example/feed", "https://b.example/feed",
                                                           "https://c.example/feed", "https://known.example/feed"}));
    EXPECT_EQ(result(), "Subscribed to 3 feeds from “subscriptions.opml”. 4 entries were left out:\n"
                        "ftp://old.example/feed — not an http or https address\n"
                        "https://known.example/feed — already subscribed\n"
                        "https://a.example/feed — listed before in the file\n"
                        "https://bad example/feed — not an http or https address");
    EXPECT_EQ(actions().resultBox()->icon(), QMessageBox::Information);
    // The status bar gets the first sentence alone, without the entries left out.
    EXPECT_EQ(window->statusBar()->currentMessage(), "Subscribed to 3 feeds from “subscriptions.opml”.");
}

// A long summary names the first entries in the box and every one in its
// details.
TEST_F(OPMLTransferTest, EveryEntryLeftOutIsNamedHoweverMany)
{
    std::string body;
    // Each host is different, so that every entry fails for its scheme and none as a duplicate.
    for (int i = 0; i < 25; ++i)
        body += "<outline xmlUrl=\"gopher://" + std::to_string(i) + ".example/\"/>";
    const std::string file = folder / "old.opml";
    writeFile(file, "<opml version=\"2.0\"><body>" + body + "</body></opml>");
    actions().importFile(qs(file));
    EXPECT_TRUE(result().starts_with("Subscribed to 0 feeds from “old.opml”. 25 entries were left out:\n")) << result();
    EXPECT_NE(result().find("… and 15 more"), std::string::npos) << result();
    // The box names 10 of the 25 and counts the other 15; the details must hold the first ten as
    // well.
    const QString details = actions().resultBox()->detailedText();
    for (int i = 0; i < 25; ++i)
        EXPECT_TRUE(details.contains(QStringLiteral("gopher://%1.example/ — not an http or https address").arg(i)));
}

TEST_F(OPMLTransferTest, AFileThatCannotBeImportedChangesNothing)
{
    subscribe({"https://known.example/feed"});
    writeFile(folder / "notes.opml", "not XML at all");
    writeFile(folder / "page.opml", "<html><body/></html>");
    struct Case {
        std::string path;
        std::string reason;
    };
    // One case for each stage: the file cannot be opened, it cannot be parsed, or it parses but
    // has the wrong root element.
    const Case cases[] = {
        {folder / "missing.opml", "cannot read"},
        {folder / "notes.opml", "is not well-formed XML"},
        {folder / "page.opml", "is not an OPML document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        actions().importFile(qs(c.path));
        EXPECT_TRUE(result().starts_with("Nothing was imported from")) << result();
        EXPECT_NE(result().find(c.reason), std::string::npos) << result();
        EXPECT_EQ(actions().resultBox()->icon(), QMessageBox::Warning);
    }
    EXPECT_EQ(storedAddresses(), std::vector<std::string>{"https://known.example/feed"});
}

// What is exported, imported into an empty store, gives the same feeds.
TEST_F(OPMLTransferTest, AnExportImportsBackToTheSameFeeds)
{
    // The ampersand in the first address has to be escaped in the XML and come back as it was. The
    // list is in address order, to match storedAddresses().
    const std::vector<std::string> feeds{"https://a.example/feed?x=1&y=2", "https://b.example/feed",
                                         "https://c.example/feed"};
    subscribe(feeds);
    const std::string file = folder / "exported.opml";
    actions().exportFile(qs(file));
    EXPECT_EQ(result(), "");
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), "Exported 3 feeds to " + file + ".");
    std::string error;
    // Reading the file here first tells a bad export from a bad import.
    const auto outlines = subscriptions::feedsFromOPMLFile(file, error);
    ASSERT_TRUE(outlines) << error;
    ASSERT_EQ(outlines->size(), 3u);

    const TemporaryFolder otherHome;
    // From here on the same window works on an empty store under the other folder, which the next
    // line makes sure of. Declared after the folder, so that it ends before the folder does.
    const ScopedEnvironment dataHome("XDG_DATA_HOME", otherHome.path().string());
    ASSERT_TRUE(storedAddresses().empty());
    actions().importFile(qs(file));
    EXPECT_EQ(storedAddresses(), feeds);
    EXPECT_EQ(result(), "Subscribed to 3 feeds from “exported.opml”.");

    // A folder that is not there: told, and nothing written.
    actions().exportFile(qs(folder / "nowhere/exported.opml"));
    EXPECT_TRUE(result().starts_with("The subscriptions were not exported.\nCould not write")) << result();
    EXPECT_EQ(actions().resultBox()->icon(), QMessageBox::Warning);
}

TEST_F(OPMLTransferTest, TheMenuEntriesAskForAFileWithoutHoldingTheWindow)
{
    for (QAction* action : {actions().importAction(), actions().exportAction()}) {
        SCOPED_TRACE(action->text().toStdString());
        action->trigger();
        // Reached only because trigger() returns with the dialog still open; a dialog run by
        // exec() would hold the test here.
        QFileDialog* dialog = actions().fileDialog();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->acceptMode(),
                  action == actions().importAction() ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog->reject();
        // The dialog is let go some time after reject(), and the next pass must not find the old
        // one.
        EXPECT_TRUE(waitUntil([&] { return !actions().fileDialog(); }));
    }
}

} // namespace
