/*
 * Tests loading a shelf bundle from disk, from its Info.json and resources through to its plugin
 * library, and building widget trees from its nib files. The bundle tests open the prepared test
 * shelf or write small faulty bundles to a temporary folder, then check paths, the info dictionary
 * and error texts. The nib tests load a .ui file for an owner object and check which of its
 * properties were filled with widgets, and how registered factories replace widget classes.
 * Widgets need a running application object, so a global test environment is registered before the
 * tests start.
 */
#include "platform/ui/bundle.h"
#include "shelf/tnshelf.h"
#include "shelftestsupport.h"
#include "support/qtwidgetsapplication.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

using platform::Bundle;
using platform::Error;

namespace {

// Registration happens during static initialisation, before the tests run. GoogleTest takes
// ownership of the environment, so it must not be deleted here; the variable exists only to make
// the call happen.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtWidgetsApplicationEnvironment);

TEST(BundleTest, ReadsTheTestBundle)
{
    Error error;
    const std::unique_ptr<Bundle> bundle = Bundle::bundleWithPath(testShelfPath, &error);
    ASSERT_TRUE(bundle) << error.description;

    EXPECT_EQ(bundle->bundlePath(), testShelfPath);
    const QVariantMap& info = bundle->infoDictionary();
    EXPECT_EQ(info.value("NSPrincipalClass").toString(), "TestShelf");
    EXPECT_EQ(info.value("TNShelfTitle").toString(), "Test Shelf");
    EXPECT_EQ(info.value("TNShelfNibFile").toString(), "TestShelf");
    EXPECT_EQ(bundle->resourcePath(), testShelfPath + "/Resources");

    // The extension may be passed separately or already be part of the name, and both forms lead
    // to the same file. A resource that does not exist gives an empty string and not a path that
    // leads nowhere.
    const struct {
        QString name, extension, expected;
    } resources[] = {
        {"TestShelf", "ui", testShelfPath + "/Resources/TestShelf.ui"},
        {"TestShelf.ui", "", testShelfPath + "/Resources/TestShelf.ui"},
        {"TestShelf", "png", ""},
        {"Absent", "ui", ""},
        {"", "", ""},
    };
    for (const auto& resource : resources)
        EXPECT_EQ(bundle->pathForResource(resource.name, resource.extension), resource.expected)
            << resource.name.toStdString() << " . " << resource.extension.toStdString();

    // The library is named by the TNShelfLibrary entry and looked up directly in the bundle
    // folder, not under Resources. The entry must hold the complete file name, as nothing is
    // appended to it.
    EXPECT_EQ(bundle->executablePath(), testShelfPath + "/" + info.value("TNShelfLibrary").toString());
    EXPECT_TRUE(QFile::exists(bundle->executablePath()));
}

TEST(BundleTest, PathsAreAbsoluteWhateverThePathGiven)
{
    // "Resources/../" leads back to the bundle itself. The stored path must come out without the
    // detour and without the trailing slash.
    const std::unique_ptr<Bundle> bundle = Bundle::bundleWithPath(testShelfPath + "/Resources/../");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundlePath(), testShelfPath);
}

TEST(BundleTest, AnsweredNoLibraryWhenInfoNamesNone)
{
    TemporaryFolder folder;
    // An empty JSON object is still a valid Info.json. The bundle loads, and the missing library
    // name shows only as an empty executablePath().
    const std::unique_ptr<Bundle> bundle = Bundle::bundleWithPath(writeBundle(folder, QJsonObject{}));
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->infoDictionary().isEmpty());
    EXPECT_TRUE(bundle->executablePath().isEmpty());
}

TEST(BundleTest, ItsLibraryIsAShelfPlugin)
{
    const std::unique_ptr<Bundle> bundle = Bundle::bundleWithPath(testShelfPath);
    ASSERT_TRUE(bundle);
    QPluginLoader loader(bundle->executablePath());
    ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
    EXPECT_EQ(loader.metaData().value("IID").toString(), TNShelfPlugin_iid);

    TNShelfPlugin* plugin = qobject_cast<TNShelfPlugin*>(loader.instance());
    ASSERT_NE(plugin, nullptr);
    // createShelf() hands over a new object that the caller must delete. Being declared after the
    // loader, the shelf is destroyed before it.
    const std::unique_ptr<TNShelf> shelf(plugin->createShelf(bundle->infoDictionary().value("NSPrincipalClass").toString()));
    ASSERT_TRUE(shelf);
    EXPECT_STREQ(shelf->metaObject()->className(), "TestShelf");
    EXPECT_EQ(plugin->createShelf("NoSuchShelf"), nullptr);
}

TEST(BundleTest, BadBundlesAreNothingWithAReason)
{
    TemporaryFolder folder;
    const QString emptyFolder = QString::fromStdString(folder / "Empty.shelf");
    QDir().mkpath(emptyFolder);

    // Each reason is a fragment searched for in the error description. For a lone JSON string just
    // the file name is required, which leaves the wording of that message open.
    const struct {
        const char* label;
        QString path;
        std::string reason;
    } cases[] = {
        {"missing folder", QString::fromStdString(folder / "Absent.shelf"), "there is no such folder"},
        {"a file, not a folder", writeBundle(folder, QByteArray("{}"), "File") + "/Info.json", "there is no such folder"},
        {"no Info.json", emptyFolder, "it has no Info.json"},
        {"broken JSON", writeBundle(folder, QByteArray("{\"TNShelfTitle\": "), "Broken"), "Info.json is not valid JSON"},
        {"JSON array", writeBundle(folder, QByteArray("[{\"TNShelfTitle\": \"x\"}]"), "Array"), "Info.json holds no JSON object"},
        {"JSON string", writeBundle(folder, QByteArray("\"TNShelfTitle\""), "String"), "Info.json"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.label);
        Error error;
        EXPECT_EQ(Bundle::bundleWithPath(bad.path, &error), nullptr);
        // The description must also quote the path as it was given, so a user can tell which
        // bundle failed.
        EXPECT_NE(error.description.find("\"" + bad.path.toStdString() + "\""), std::string::npos) << error.description;
        EXPECT_NE(error.description.find(bad.reason), std::string::npos) << error.description;
        // The error argument is optional, and a failure without it must still return null.
        EXPECT_EQ(Bundle::bundleWithPath(bad.path), nullptr);
    }
}

// An owner with outlets of every kind the nib's names meet.
class NibOwner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QWidget* _mainView MEMBER _mainView)
    Q_PROPERTY(QLabel* _badge MEMBER _badge)
    Q_PROPERTY(QObject* layout MEMBER _layout)
    Q_PROPERTY(QLineEdit* _field MEMBER _field)
    Q_PROPERTY(QWidget* _readOnlyView READ readOnlyView)
    Q_PROPERTY(QString objectNameless MEMBER _text)

public:
    QWidget* readOnlyView() const { return _readOnlyView; }

    // Outlets are filled through the Q_PROPERTY of the matching name, so property names and object
    // names in the nib must agree. A null value after loading means that the outlet was not
    // connected.
    QWidget* _mainView = nullptr;
    QLabel* _badge = nullptr;
    // Published under the property name "layout", without the underscore, and expected to receive
    // the root widget's layout. This shows that an outlet need not be a widget.
    QObject* _layout = nullptr;
    QLineEdit* _field = nullptr;
    // Its property has no setter, so loading must leave it null without printing a complaint.
    QWidget* _readOnlyView = nullptr;
    QString _text;
};

TEST(NibTest, ConnectsTheOutletsWhoseClassFits)
{
    const std::unique_ptr<Bundle> bundle = Bundle::bundleWithPath(testShelfPath);
    ASSERT_TRUE(bundle);
    NibOwner owner;
    QWidget parent;
    StandardErrorCapture standardError;
    // The given parent becomes the parent of the root widget and therefore deletes it. The nib
    // tests that pass no parent hold the result in a unique_ptr instead.
    QWidget* root = bundle->loadNibNamedOwner("TestShelf", &owner, &parent);
    EXPECT_EQ(standardError.text(), "");
    ASSERT_NE(root, nullptr);

    EXPECT_EQ(root->parent(), &parent);
    EXPECT_EQ(owner._mainView, root);
    ASSERT_NE(owner._badge, nullptr);
    EXPECT_EQ(owner._badge->objectName(), "_badge");
    EXPECT_EQ(owner._badge->text(), "3 unread");
    EXPECT_TRUE(root->isAncestorOf(owner._badge));
    EXPECT_EQ(owner._layout, root->layout());
    EXPECT_EQ(owner._field, nullptr);
    EXPECT_EQ(owner._readOnlyView, nullptr);
    EXPECT_EQ(owner._text, "");
}

TEST(NibTest, RegisteredClassesAreMadeByTheirFactory)
{
    const std::unique_ptr<Bundle> bundle = Bundle::bundleWithPath(testShelfPath);
    ASSERT_TRUE(bundle);

    // Unregistered however the test ends: the factory refers to this frame.
    struct Unregister {
        // Registering an empty function for a class name removes its factory.
        ~Unregister() { Bundle::registerWidgetClass("TestBadge", {}); }
    } unregister;
    int made = 0;
    // The counter is captured by reference, so the factory must not be called after this test
    // returns. The property set on the label marks it as made here and not by the default loader.
    Bundle::registerWidgetClass("TestBadge", [&made](QWidget* parent) {
        ++made;
        auto* badge = new QLabel(parent);
        badge->setProperty("madeByFactory", true);
        return badge;
    });
    // Declared in the nib as a label, or not declared and at the top.
    const struct {
        const char* nib;
        // Number of factory calls expected for one load. With 1, only the badge comes from the
        // factory; with 2, the root widget does as well, which the last check in the loop relies
        // on.
        int widgets;
    } nibs[] = {{"TestShelf", 1}, {"Undeclared", 2}};
    for (const auto& nib : nibs) {
        SCOPED_TRACE(nib.nib);
        // Reset for each nib because the same factory keeps counting across passes.
        made = 0;
        NibOwner owner;
        const std::unique_ptr<QWidget> root(bundle->loadNibNamedOwner(nib.nib, &owner));
        ASSERT_TRUE(root);
        EXPECT_EQ(made, nib.widgets);
        EXPECT_EQ(owner._mainView, root.get());
        ASSERT_NE(owner._badge, nullptr);
        EXPECT_TRUE(owner._badge->property("madeByFactory").toBool());
        EXPECT_EQ(owner._badge->objectName(), "_badge");
        EXPECT_EQ(root->property("madeByFactory").toBool(), nib.widgets == 2);
    }

    // Unregistered, the nib's declared base class stands in.
    Bundle::registerWidgetClass("TestBadge", {});
    NibOwner plainOwner;
    StandardErrorCapture standardError;
    const std::unique_ptr<QWidget> plain(bundle->loadNibNamedOwner("TestShelf", &plainOwner));
    EXPECT_EQ(standardError.text(), "");
    ASSERT_TRUE(plain);
    // Still 2 from the last pass of the loop, which shows that the removed factory was not called
    // again.
    EXPECT_EQ(made, 2);
    ASSERT_NE(plainOwner._badge, nullptr);
    EXPECT_FALSE(plainOwner._badge->property("madeByFactory").isValid());
}

TEST(NibTest, MissingOrBrokenNibsAreNothingAndQuiet)
{
    const std::unique_ptr<Bundle> bundle = Bundle::bundleWithPath(testShelfPath);
    ASSERT_TRUE(bundle);
    // Covers a name without a file, a file that cannot be loaded and an empty name. Each must
    // return null, print nothing and leave the owner's main view unset.
    for (const char* name : {"Absent", "Broken", ""}) {
        SCOPED_TRACE(name);
        NibOwner owner;
        StandardErrorCapture standardError;
        EXPECT_EQ(bundle->loadNibNamedOwner(name, &owner), nullptr);
        EXPECT_EQ(standardError.text(), "");
        EXPECT_EQ(owner._mainView, nullptr);
    }
}

} // namespace

#include "bundle_test.moc"
