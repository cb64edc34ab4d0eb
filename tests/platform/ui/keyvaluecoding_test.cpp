/*
 * Tests three helpers that work on QObjects by name: reading values by key or dotted path, sorting
 * objects by such values, and sending an action to a named slot. One Node class serves them all,
 * as a tree item with properties and as a target that records its senders. Missing names and null
 * objects are expected to give an invalid value or false, not a crash.
 */
#include "platform/ui/keyvaluecoding.h"
#include "platform/ui/sortdescriptor.h"
#include "platform/ui/targetaction.h"

#include <gtest/gtest.h>

namespace {

// The MEMBER properties make the fields readable by name through Qt's meta-object system. Because
// Q_OBJECT stands in a source file, the .moc include at the end is needed.
class Node : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(QObject* parentNode MEMBER parentNode)
    Q_PROPERTY(QList<QObject*> children MEMBER children)

public:
    // above is stored but not passed to QObject as a parent, so it brings no ownership and nodes
    // can live on the stack.
    Node(QString text, int at, QObject* above = nullptr) : title(std::move(text)), index(at), parentNode(above) {}

    QString title;
    int index;
    QObject* parentNode;
    QList<QObject*> children;

public slots:
    void openAction(QObject* sender) { senders.append(sender); }

public:
    QList<QObject*> senders;
};

TEST(KeyValueCoding, ReadsKeysAndPathsOverProperties)
{
    Node top("Top", 0);
    Node child("Child", 1, &top);
    // Node declares no such property, so this makes a dynamic one, which a path must find as well.
    top.setProperty("note", "dynamic");
    top.children = {&child, nullptr};

    EXPECT_EQ(platform::valueForKey(&child, "title").toString(), "Child");
    EXPECT_EQ(platform::valueForKeyPath(&child, "parentNode.title").toString(), "Top");
    EXPECT_EQ(platform::valueForKeyPath(&child, "parentNode.note").toString(), "dynamic");
    EXPECT_FALSE(platform::valueForKeyPath(&child, "parentNode.missing").isValid());
    // top has no parentNode, so the path stops at its first step.
    EXPECT_FALSE(platform::valueForKeyPath(&top, "parentNode.title").isValid()) << "a null object ends the path";
    EXPECT_FALSE(platform::valueForKeyPath(&child, "title.length").isValid()) << "a string is no object";
    EXPECT_FALSE(platform::valueForKey(nullptr, "title").isValid());

    const QVariant children = platform::valueForKey(&top, "children");
    EXPECT_TRUE(platform::isObjectList(children));
    // The null entry put into children above is left out of the list.
    EXPECT_EQ(platform::objectListValue(children), QList<QObject*>({&child}));
    EXPECT_FALSE(platform::isObjectList(platform::valueForKey(&top, "title")));
    EXPECT_TRUE(platform::objectListValue(platform::valueForKey(&top, "title")).isEmpty());
}

TEST(SortDescriptors, OrderByValueStablyAndEitherWay)
{
    Node c("c", 2), a("a", 0), b1("b", 1), b2("b", 1), untitled("", -1);
    untitled.setProperty("title", QVariant());
    // b1 and b2 are equal in both index and title, so their order in a result shows whether the
    // sort is stable.
    const QList<QObject*> objects = {&c, &b1, &a, &b2};
    EXPECT_EQ(platform::sortedArrayUsingDescriptors(objects, {{"index", true}}), QList<QObject*>({&a, &b1, &b2, &c}));
    // Descending order still keeps b1 before b2; reversing the ascending result would give c, b2,
    // b1, a.
    EXPECT_EQ(platform::sortedArrayUsingDescriptors(objects, {{"index", false}}), QList<QObject*>({&c, &b1, &b2, &a}));
    EXPECT_EQ(platform::sortedArrayUsingDescriptors(objects, {{"title", true}}), QList<QObject*>({&a, &b1, &b2, &c}));
    EXPECT_EQ(platform::sortedArrayUsingDescriptors(objects, {}), objects);
}

TEST(TargetAction, SendsTheActionWithItsSender)
{
    Node target("target", 0);
    QObject sender;
    EXPECT_TRUE(platform::sendAction(&target, "openAction", &sender));
    EXPECT_EQ(target.senders, QList<QObject*>({&sender}));
    EXPECT_FALSE(platform::sendAction(&target, "noSuchAction", &sender));
    EXPECT_FALSE(platform::sendAction(nullptr, "openAction", &sender));
    EXPECT_FALSE(platform::sendAction(&target, "", &sender));
    // The three failed sends leave the list at the one sender recorded by the first.
    EXPECT_EQ(target.senders.size(), 1);
}

} // namespace

#include "keyvaluecoding_test.moc"
