/*
 * Builds small nibs as text in memory, loads them, and checks what the loader leaves on the nib's
 * objects, its owner and its widgets. nib() wraps lists of object and connection lines in the XML
 * of a form, and load() passes that to platform::loadNib with an owner. The tests then read
 * members that the loader reaches only through Qt properties. NibController has to be registered
 * before a load, since the nibs name it as text.
 */
#include "platform/ui/classregistry.h"
#include "platform/ui/nibloading.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A controller as nibs hold them: no widget, with values, an outlet and a
// property that notifies.
class NibController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString keyPath MEMBER keyPath)
    Q_PROPERTY(QStringList keys MEMBER keys)
    Q_PROPERTY(QObject* owner MEMBER owner)
    Q_PROPERTY(QObject* selection READ selection NOTIFY selectionDidChange)

public:
    // Invokable, since Qt's meta-object can call a constructor only if it is marked so.
    Q_INVOKABLE NibController() = default;

    QObject* selection() const { return _selection; }
    void select(QObject* object)
    {
        // Stored before the signal goes out, so that a binding which reads the property in answer
        // already gets the new object.
        _selection = object;
        emit selectionDidChange();
    }
    Q_INVOKABLE void awakeFromNib() { awakened = true; }

    QString keyPath;
    QStringList keys;
    QObject* owner = nullptr;
    bool awakened = false;

signals:
    void selectionDidChange();

private:
    // Not owned. The test selects a Page on its stack and selects null again before that Page
    // goes.
    QObject* _selection = nullptr;
};

class NibOwner : public QObject {
    Q_OBJECT
    Q_PROPERTY(NibController* _controller MEMBER controller)
    Q_PROPERTY(QLabel* _label MEMBER label)
    // An outlet of a type the object is not: left alone.
    Q_PROPERTY(QLineEdit* _notAField MEMBER notAField)

public:
    // True only if the outlet was set and the controller awake by the time the owner is woken, so
    // one flag checks both steps of the order.
    Q_INVOKABLE void awakeFromNib() { controllerAwakeFirst = controller && controller->awakened; }

    NibController* controller = nullptr;
    QLabel* label = nullptr;
    QLineEdit* notAField = nullptr;
    bool controllerAwakeFirst = false;
};

class Page : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title MEMBER title CONSTANT)

public:
    explicit Page(QString text) : title(std::move(text)) {}
    // The property is CONSTANT and has no change signal, so a label bound through the selection is
    // refreshed by selectionDidChange alone.
    QString title;
};

// Both lists become string list properties of the root widget. Two labels are added to every nib,
// named after outlets of NibOwner: `_label` fits its outlet's type, `_notAField` does not.
QByteArray nib(const QStringList& objects, const QStringList& connections)
{
    QByteArray text = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><widget class="QWidget" name="_root">
<property name="nibObjects" stdset="0"><stringlist>)";
    for (const QString& object : objects)
        text += "<string>" + object.toHtmlEscaped().toUtf8() + "</string>";
    text += R"(</stringlist></property><property name="nibConnections" stdset="0"><stringlist>)";
    // Escaped because of the arrows: the `<` of `<-` would otherwise open a tag and break the XML.
    for (const QString& connection : connections)
        text += "<string>" + connection.toHtmlEscaped().toUtf8() + "</string>";
    text += R"(</stringlist></property>
<widget class="QLabel" name="_label"/><widget class="QLabel" name="_notAField"/></widget></ui>)";
    return text;
}

// The caller owns the root; a null result means that the load failed.
std::unique_ptr<QWidget> load(const QByteArray& text, QObject* owner, QString* error = nullptr)
{
    QBuffer buffer;
    // The data goes in before open(), since QBuffer ignores setData() while it is open.
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return std::unique_ptr<QWidget>(platform::loadNib(buffer, QString(), owner, nullptr, error));
}

class NibLoadingTest : public ::testing::Test {
protected:
    NibLoadingTest() { platform::registerClass<NibController>(); }
};

TEST_F(NibLoadingTest, MakesObjectsAndConnectsOutletsValuesAndBindings)
{
    // Declared before the root, so the owner outlives the widgets and objects that point to it.
    NibOwner owner;
    const auto root = load(nib({"NibController _controller"},
                               {"_controller.owner -> File's Owner", "_controller.keyPath = rootBookmark.children",
                                "_controller.keys = title, urlString", "_label.text <- _controller.selection.title"}),
                           &owner);
    ASSERT_TRUE(root);
    ASSERT_TRUE(owner.controller);
    EXPECT_EQ(owner.controller->parent(), root.get());
    EXPECT_EQ(owner.controller->owner, &owner);
    EXPECT_EQ(owner.controller->keyPath, "rootBookmark.children");
    // The same kind of line fills both properties, but a string list is split at the commas and
    // loses the spaces after them, while keyPath takes its text whole.
    EXPECT_EQ(owner.controller->keys, QStringList({"title", "urlString"}));
    ASSERT_TRUE(owner.label);
    EXPECT_EQ(owner.notAField, nullptr);
    EXPECT_TRUE(owner.controllerAwakeFirst) << "the nib's objects wake before their owner";

    // The label follows the controller's selection.
    EXPECT_EQ(owner.label->text(), "");
    Page page("Reading");
    owner.controller->select(&page);
    EXPECT_EQ(owner.label->text(), "Reading");
    owner.controller->select(nullptr);
    EXPECT_EQ(owner.label->text(), "");
}

TEST_F(NibLoadingTest, ANibThatCannotBeMadeLoadsNothing)
{
    struct Case {
        const char* name;
        QStringList objects;
        QStringList connections;
        // Text the error has to contain. For the unknown target it is the left side of the
        // connection, `_controller.owner`.
        const char* reason;
    };
    for (const Case& broken : {
             Case{"unknown class", {"NoSuchClass _thing"}, {}, "NoSuchClass"},
             Case{"unknown object", {}, {"_nobody.text = x"}, "_nobody"},
             Case{"unknown property", {}, {"_label.noSuchProperty = x"}, "noSuchProperty"},
             Case{"unreadable line", {}, {"just words"}, "just words"},
             Case{"unknown target", {"NibController _controller"}, {"_controller.owner -> _nobody"},
                  "_controller.owner"},
         }) {
        SCOPED_TRACE(broken.name);
        NibOwner owner;
        QString error;
        EXPECT_FALSE(load(nib(broken.objects, broken.connections), &owner, &error));
        EXPECT_TRUE(error.contains(broken.reason)) << error.toStdString();
    }
}

} // namespace

#include "nibloading_test.moc"
