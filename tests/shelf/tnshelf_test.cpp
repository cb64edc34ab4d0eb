#include "platform/ui/bundle.h"
#include "platform/system/objectcontext.h"
#include "shelf/tnshelf.h"
#include "shelftestsupport.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

using platform::Bundle;

namespace {

// Host objects that count whatever they are asked and know when they go.
struct Lifetime {
    int calls = 0;
    // Set by the host object's destructor, so the record has to be declared before the object that
    // refers to it.
    bool destroyed = false;
};

// The tests compare contexts by address alone, so nothing needs to be overridden.
class Context : public platform::ObjectContext {};

class CountingAppController : public TNAppController {
public:
    explicit CountingAppController(Lifetime& lifetime, std::vector<platform::ObjectContext*> answers = {})
        : _lifetime(lifetime), _answers(std::move(answers)) {}
    ~CountingAppController() override { _lifetime.destroyed = true; }
    platform::ObjectContext* managedObjectContext() override
    {
        // The old count picks the answer, which makes the answers rotate: with two of them, calls
        // 0, 1 and 2 give indexes 0, 1 and 0.
        const size_t call = _lifetime.calls++;
        // Without answers the modulo would divide by zero, so null is returned, with the call
        // still counted.
        return _answers.empty() ? nullptr : _answers[call % _answers.size()];
    }

private:
    Lifetime& _lifetime;
    // Borrowed pointers; the contexts belong to the test and must outlive the controller's use.
    std::vector<platform::ObjectContext*> _answers;
};

class CountingBrowserController : public TNBrowserController {
public:
    explicit CountingBrowserController(Lifetime& lifetime) : _lifetime(lifetime) {}
    ~CountingBrowserController() override { _lifetime.destroyed = true; }
    // Every way of opening a bookmark adds to the same count, so a count of 0 rules them all out.
    void openInNewTabBookmark(QObject*) override { ++_lifetime.calls; }
    void openInNewTabBookmarkSelect(QObject*, bool) override { ++_lifetime.calls; }
    void openInNewWindowBookmark(QObject*) override { ++_lifetime.calls; }
    void openInNewBackgroundWindowBookmark(QObject*) override { ++_lifetime.calls; }
    void openInTabsBookmarks(const QList<QObject*>&) override { ++_lifetime.calls; }

private:
    Lifetime& _lifetime;
};

// Overrides nothing but the destructor, so only destruction is recorded and calls stays 0.
class CountingBookmarkFactory : public TNBookmarkFactory {
public:
    explicit CountingBookmarkFactory(Lifetime& lifetime) : _lifetime(lifetime) {}
    ~CountingBookmarkFactory() override { _lifetime.destroyed = true; }

private:
    Lifetime& _lifetime;
};

class CountingWebHistory : public TNWebHistory {
public:
    explicit CountingWebHistory(Lifetime& lifetime) : _lifetime(lifetime) {}
    ~CountingWebHistory() override { _lifetime.destroyed = true; }

private:
    Lifetime& _lifetime;
};

// A shelf whose bundle a test can swap, as a changed info dictionary.
class ProbeShelf : public TNShelf {
public:
    void replaceBundle(std::unique_ptr<Bundle> bundle) { _bundle = std::move(bundle); }
};

std::unique_ptr<Bundle> testBundle()
{
    return Bundle::bundleWithPath(testShelfPath);
}

// The test bundle's own shelf class, from its plug-in, with its bundle.
std::unique_ptr<TNShelf> pluginShelf()
{
    std::unique_ptr<Bundle> bundle = testBundle();
    if (!bundle)
        return nullptr;
    TNShelfPlugin* plugin = testShelfPlugin(*bundle);
    if (!plugin)
        return nullptr;
    // The principal class is read from the bundle here, before the next statement moves the bundle
    // away.
    std::unique_ptr<TNShelf> shelf(plugin->createShelf(bundle->infoDictionary().value("NSPrincipalClass").toString()));
    // initWithBundle answers the shelf itself on success, so any other result counts as failure.
    if (!shelf || shelf->initWithBundle(std::move(bundle)) != shelf.get())
        return nullptr;
    return shelf;
}

TEST(TNShelfTest, InitKeepsTheBundleOrAnswersNothing)
{
    TNShelf shelf;
    EXPECT_EQ(shelf.initWithBundle(nullptr), nullptr);
    EXPECT_EQ(shelf.bundle(), nullptr);

    std::unique_ptr<Bundle> bundle = testBundle();
    // The address is noted before the move empties the unique_ptr, to show later that the shelf
    // holds this very bundle and not another one.
    const Bundle* kept = bundle.get();
    EXPECT_EQ(shelf.initWithBundle(std::move(bundle)), &shelf);
    EXPECT_EQ(shelf.bundle(), kept);

    std::unique_ptr<TNShelf> subclass = pluginShelf();
    ASSERT_TRUE(subclass);
    // This shelf already has a bundle from pluginShelf, and a null one is still refused.
    EXPECT_EQ(subclass->initWithBundle(nullptr), nullptr);
}

TEST(TNShelfTest, MainNibThatDoesNotLoad)
{
    TemporaryFolder folder;
    const struct {
        const char* label;
        QJsonObject info;
        std::string standardError;
    } cases[] = {
        {"no nib named", {{"TNShelfTitle", "Probe"}}, ""},
        {"nib missing", {{"TNShelfNibFile", "Absent"}}, "Failed to load nib file, Absent\n"},
        {"nib broken", {{"TNShelfNibFile", "Broken"}}, "Failed to load nib file, Broken\n"},
        {"nib named by a path", {{"TNShelfNibFile", "Resources/TestShelf"}}, "Failed to load nib file, Resources/TestShelf\n"},
    };
    for (const auto& nib : cases) {
        SCOPED_TRACE(nib.label);
        TNShelf shelf;
        // The label doubles as the bundle's folder name, so each case writes to a folder of its
        // own inside the shared temporary folder.
        ASSERT_EQ(shelf.initWithBundle(Bundle::bundleWithPath(writeBundle(folder, nib.info, nib.label))), &shelf);
        {
            StandardErrorCapture standardError;
            shelf.loadMainNib();
            // The whole output is compared, so a nib that was never named must leave standard
            // error empty and a failed one must give exactly one line. text() puts descriptor 2
            // back before it reads.
            EXPECT_EQ(standardError.text(), nib.standardError);
        }
        EXPECT_EQ(shelf.mainView(), nullptr);
        // Still a working shelf.
        shelf.didLoad();
        // Only the first case has a title, "Probe"; for the others the missing key turns into a
        // null string, which equals an empty title.
        EXPECT_EQ(shelf.title(), nib.info.value("TNShelfTitle").toString());
        EXPECT_EQ(shelf.managedObjectContext(), nullptr);
    }
}

TEST(TNShelfTest, MainNibConnectsTheOutletsOfTheShelfAndItsSubclass)
{
    std::unique_ptr<TNShelf> shelf = pluginShelf();
    ASSERT_TRUE(shelf);
    {
        StandardErrorCapture standardError;
        shelf->loadMainNib();
        EXPECT_EQ(standardError.text(), "");
    }
    // The shelf does not delete its main view, so the test takes it over. Being declared after the
    // shelf, the view is destroyed first.
    const std::unique_ptr<QWidget> mainView(shelf->mainView());
    ASSERT_TRUE(mainView);
    EXPECT_EQ(mainView->objectName(), "_mainView");
    EXPECT_EQ(mainView->parent(), nullptr);
    EXPECT_EQ(shelf->property("_mainView").value<QWidget*>(), mainView.get());

    // TestBadge is defined inside the plug-in and unknown here, so the outlet is read by property
    // name as a plain QObject and its class checked by name.
    QObject* badge = shelf->property("_badge").value<QObject*>();
    ASSERT_NE(badge, nullptr);
    EXPECT_STREQ(badge->metaObject()->className(), "TestBadge");
    EXPECT_TRUE(mainView->isAncestorOf(qobject_cast<QWidget*>(badge)));
    EXPECT_EQ(shelf->property("_field").value<QObject*>(), nullptr);
    EXPECT_EQ(shelf->property("_readOnlyView").value<QObject*>(), nullptr);
    EXPECT_FALSE(shelf->leftBarButtons().has_value());
    EXPECT_FALSE(shelf->rightBarButtons().has_value());
}

TEST(TNShelfTest, TitleIsReadAfreshAndUnchanged)
{
    TemporaryFolder folder;
    ProbeShelf shelf;
    // Without a bundle the title is null, not merely empty.
    EXPECT_TRUE(shelf.title().isNull());
    ASSERT_TRUE(shelf.initWithBundle(testBundle()));
    EXPECT_EQ(shelf.title(), "Test Shelf");

    const struct {
        const char* label;
        QJsonObject info;
        QString title;
    } dictionaries[] = {
        {"spaced", {{"TNShelfTitle", "  Feeds \t"}}, "  Feeds \t"},
        {"renamed", {{"TNShelfTitle", "News"}}, "News"},
        {"empty", {{"TNShelfTitle", ""}}, ""},
        {"absent", {{"TNShelfNibFile", "TestShelf"}}, QString()},
    };
    for (const auto& dictionary : dictionaries) {
        SCOPED_TRACE(dictionary.label);
        // The same shelf gets a new bundle each time, so a title remembered from "Test Shelf" or
        // an earlier round would show up as a mismatch.
        shelf.replaceBundle(Bundle::bundleWithPath(writeBundle(folder, dictionary.info, dictionary.label)));
        EXPECT_EQ(shelf.title(), dictionary.title);
        // QString's == treats null and empty as equal, so this separate check is what tells the
        // "absent" case from the "empty" one.
        EXPECT_EQ(shelf.title().isNull(), dictionary.title.isNull());
    }
}

TEST(TNShelfTest, HostObjectsAreHeldNotOwned)
{
    // Declared ahead of the controllers, whose destructors write into these records at the end of
    // the test.
    Lifetime firstApp, secondApp, browser, bookmarks, history;
    CountingAppController firstAppController(firstApp), secondAppController(secondApp);
    CountingBrowserController browserController(browser);
    CountingBookmarkFactory bookmarkFactory(bookmarks);
    CountingWebHistory webHistory(history);
    {
        // The inner block destroys the shelf before the records are read below, so its destructor
        // is covered too.
        auto shelf = std::make_unique<TNShelf>();
        ASSERT_TRUE(shelf->initWithBundle(testBundle()));
        EXPECT_EQ(shelf->appController(), nullptr);
        EXPECT_EQ(shelf->browserController(), nullptr);
        EXPECT_EQ(shelf->bookmarkFactory(), nullptr);
        EXPECT_EQ(shelf->webHistory(), nullptr);

        shelf->setAppController(&firstAppController);
        // Replacing a controller must leave the first one alive, which is why firstApp is among
        // the records checked at the end.
        shelf->setAppController(&secondAppController);
        shelf->setBrowserController(&browserController);
        shelf->setBookmarkFactory(&bookmarkFactory);
        shelf->setWebHistory(&webHistory);
        EXPECT_EQ(shelf->appController(), &secondAppController);
        EXPECT_EQ(shelf->browserController(), &browserController);
        EXPECT_EQ(shelf->bookmarkFactory(), &bookmarkFactory);
        EXPECT_EQ(shelf->webHistory(), &webHistory);
        shelf->didLoad();
    }
    for (const Lifetime* lifetime : {&firstApp, &secondApp, &browser, &bookmarks, &history}) {
        EXPECT_EQ(lifetime->calls, 0);
        EXPECT_FALSE(lifetime->destroyed);
    }
}

TEST(TNShelfTest, ManagedObjectContextIsAskedOfTheAppControllerEachTime)
{
    Context bookmarksContext, otherContext;
    Lifetime app;
    CountingAppController appController(app, {&bookmarksContext, &otherContext});
    TNShelf shelf;
    ASSERT_TRUE(shelf.initWithBundle(testBundle()));
    EXPECT_EQ(shelf.managedObjectContext(), nullptr);

    shelf.setAppController(&appController);
    EXPECT_EQ(shelf.managedObjectContext(), &bookmarksContext);
    EXPECT_EQ(shelf.managedObjectContext(), &otherContext);
    EXPECT_EQ(shelf.managedObjectContext(), &bookmarksContext);
    // Only the three requests made with a controller set are counted: they used answers 0, 1 and
    // 0. The request before setAppController never reached it.
    EXPECT_EQ(app.calls, 3);

    // Null detaches the controller, so the context is null again and the count stays at 3.
    shelf.setAppController(nullptr);
    EXPECT_EQ(shelf.managedObjectContext(), nullptr);
    EXPECT_EQ(app.calls, 3);
}

TEST(TNShelfTest, BarButtonsAreNothingRatherThanEmpty)
{
    TNShelf shelf;
    // The answer is nullopt, which a caller can tell from a list with no buttons in it.
    EXPECT_EQ(shelf.leftBarButtons(), std::nullopt);
    EXPECT_EQ(shelf.rightBarButtons(), std::nullopt);
}

TEST(TNShelfTest, TeardownReleasesTheBundleOnly)
{
    Lifetime app, browser, bookmarks, history;
    CountingAppController appController(app);
    CountingBrowserController browserController(browser);
    CountingBookmarkFactory bookmarkFactory(bookmarks);
    CountingWebHistory webHistory(history);

    std::unique_ptr<TNShelf> shelf = pluginShelf();
    ASSERT_TRUE(shelf);
    shelf->setAppController(&appController);
    shelf->setBrowserController(&browserController);
    shelf->setBookmarkFactory(&bookmarkFactory);
    shelf->setWebHistory(&webHistory);
    shelf->loadMainNib();
    shelf->didLoad();
    // A QPointer turns null when its widget is deleted, so it can show after the reset whether the
    // view survived.
    const QPointer<QWidget> mainView = shelf->mainView();
    ASSERT_TRUE(mainView);
    // A copy shares the bundle's dictionary until the bundle goes.
    const QVariantMap info = shelf->bundle()->infoDictionary();
    EXPECT_FALSE(info.isDetached());

    shelf.reset();
    // This copy is now the only holder of the data, which shows that the bundle's own dictionary
    // went with the shelf.
    EXPECT_TRUE(info.isDetached());
    EXPECT_TRUE(mainView);
    for (const Lifetime* lifetime : {&app, &browser, &bookmarks, &history}) {
        EXPECT_EQ(lifetime->calls, 0);
        EXPECT_FALSE(lifetime->destroyed);
    }
    // The view has no owner left once the shelf is gone, so the test deletes it.
    delete mainView;
}

} // namespace
