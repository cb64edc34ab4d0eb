/*
 * Checks BKCopyMenuWithTags against a small menu whose items carry their tag and action as dynamic
 * properties. The tests build that menu anew, ask for a copy by a list of tags, and compare the
 * two: which items come over, in what order, what they keep and where their actions go. A target
 * object records the senders it is given, so a test triggers a copied item and then reads the
 * target's lists. The caller owns the menu returned, so each result goes straight into a
 * unique_ptr.
 */
#include "utility/appkit/bkcopymenuwithtags.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Where the copied items send their actions.
class MenuTarget : public QObject {
    Q_OBJECT

public slots:
    // The name has to equal the string in an item's "action" property, as that string is what ties
    // an item to a slot. Keeping the sender lets a test tell the copied item from its original.
    void openBookmarkAction(QObject* sender) { opened.append(sender); }
    void copyBookmarkAction(QObject* sender) { copied.append(sender); }

public:
    QList<QObject*> opened;
    QList<QObject*> copied;
};

namespace {

// Tag and action are QVariants so that a caller can vary their type or leave them out: setting an
// invalid QVariant creates no dynamic property. The menu owns the item returned.
QAction* addItem(QMenu& menu, const QString& title, const QVariant& tag, const QVariant& action)
{
    QAction* item = menu.addAction(title);
    item->setProperty("tag", tag);
    item->setProperty("action", action);
    // Differs for each title, so a test can see both that a copy lacks it and that the original
    // still has it.
    item->setData(title + " data");
    return item;
}

// A bookmark's context menu, as a nib gives it.
std::unique_ptr<QMenu> contextMenu()
{
    auto menu = std::make_unique<QMenu>();
    // QPixmap needs a running QGuiApplication, so these tests cannot run under a plain main.
    QPixmap red(8, 8);
    red.fill(Qt::red);
    QAction* open = addItem(*menu, "Open", 1, QByteArray("openBookmarkAction"));
    open->setIcon(QIcon(red));
    open->setShortcut(QKeySequence("Ctrl+O"));
    open->setToolTip("Opens the bookmark");
    // A QString here and a QByteArray for the other items, so that both ways of naming an action
    // are tried.
    QAction* copy = addItem(*menu, "Copy", 2, QString("copyBookmarkAction"));
    // A new QAction is enabled and not checkable. Turning each of these away from its default
    // makes a copy that forgot one of them fail the comparison.
    copy->setEnabled(false);
    copy->setCheckable(true);
    copy->setChecked(true);
    // Has no tag at all. An invalid QVariant converts to the integer 0, so asking for tag 0 shows
    // whether a missing tag is mistaken for a zero one.
    addItem(*menu, "Untagged", QVariant(), QByteArray("openBookmarkAction"));
    addItem(*menu, "Delete", 3, QByteArray("deleteBookmarkAction"));
    return menu;
}

QStringList titles(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* item : menu.actions())
        titles.append(item->text());
    return titles;
}

TEST(BKCopyMenuWithTags, CopiesTheTaggedItemsInTheOrderOfTheTags)
{
    struct Case {
        const char* name;
        QList<int> tags;
        QStringList titles;
    };
    const Case cases[] = {
        {"the tags' order, not the menu's", {3, 1}, {"Delete", "Open"}},
        {"a tag twice gives two items", {1, 2, 1}, {"Open", "Copy", "Open"}},
        {"a tag no item has gives none", {9, 2, 0}, {"Copy"}},
        {"no tags", {}, {}},
    };
    // One menu serves all the cases, so a copy that moved items out of it, instead of making new
    // ones, would leave the later cases short.
    const auto menu = contextMenu();
    MenuTarget target;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::unique_ptr<QMenu> copy(BKCopyMenuWithTags(menu.get(), test.tags, &target));
        ASSERT_TRUE(copy);
        // With no parent, the menu's lifetime is the caller's alone to decide.
        EXPECT_EQ(copy->parent(), nullptr);
        EXPECT_EQ(titles(*copy), test.titles);
        for (const QAction* item : copy->actions())
            EXPECT_EQ(item->parent(), copy.get()) << "the copies belong to the new menu";
    }
}

TEST(BKCopyMenuWithTags, ACopyKeepsItsOriginalsLookButNotItsData)
{
    const auto menu = contextMenu();
    const std::unique_ptr<QMenu> copy(BKCopyMenuWithTags(menu.get(), {1, 2}, nullptr));
    ASSERT_EQ(copy->actions().size(), 2);
    // Open and Copy are the first two items of the original and have the tags 1 and 2, so the same
    // position names a matching pair in both menus.
    for (int at = 0; at < 2; ++at) {
        const QAction* original = menu->actions().at(at);
        const QAction* item = copy->actions().at(at);
        SCOPED_TRACE(original->text().toStdString());
        EXPECT_NE(item, original);
        EXPECT_EQ(item->text(), original->text());
        // QIcon has no equality operator. Equal cache keys mean that both icons share the same
        // contents; for Copy, which has no icon, both keys are those of a null icon.
        EXPECT_EQ(item->icon().cacheKey(), original->icon().cacheKey());
        EXPECT_EQ(item->shortcut(), original->shortcut());
        EXPECT_EQ(item->toolTip(), original->toolTip());
        EXPECT_EQ(item->isEnabled(), original->isEnabled());
        EXPECT_EQ(item->isCheckable(), original->isCheckable());
        EXPECT_EQ(item->isChecked(), original->isChecked());
        EXPECT_EQ(item->property("tag"), original->property("tag"));
        EXPECT_EQ(item->property("action"), original->property("action"));
        EXPECT_FALSE(item->data().isValid());
    }
}

TEST(BKCopyMenuWithTags, ChoosingACopySendsItsActionToTheTarget)
{
    const auto menu = contextMenu();
    MenuTarget target;
    const std::unique_ptr<QMenu> copy(BKCopyMenuWithTags(menu.get(), {1, 2}, &target));
    QAction* open = copy->actions().at(0);
    QAction* copyItem = copy->actions().at(1);

    // Unlike exec, popup returns at once, so the test can go on to click in the open menu.
    copy->popup({0, 0});
    QTest::mouseClick(copy.get(), Qt::LeftButton, {}, copy->actionGeometry(open).center());
    // The sender recorded is the copied item, not the original in the other menu.
    EXPECT_EQ(target.opened, QList<QObject*>{open});
    EXPECT_FALSE(copy->isVisible());

    // Its action is named by a string; enabled first, as its original is not.
    copyItem->setEnabled(true);
    copyItem->trigger();
    EXPECT_EQ(target.copied, QList<QObject*>{copyItem});
    // Still one: triggering the second item did not reach the first item's slot again.
    EXPECT_EQ(target.opened.size(), 1);
}

TEST(BKCopyMenuWithTags, ACopyOutlivingItsTargetSendsNothing)
{
    const auto menu = contextMenu();
    auto target = std::make_unique<MenuTarget>();
    const std::unique_ptr<QMenu> copy(BKCopyMenuWithTags(menu.get(), {1}, target.get()));
    target.reset();
    // Nothing to see: the sanitizers watch that the gone target is not reached.
    copy->actions().at(0)->trigger();
}

TEST(BKCopyMenuWithTags, LeavesTheGivenMenuAsItWas)
{
    const auto menu = contextMenu();
    // Holds the pointers, so the later comparisons notice an item replaced by an equal one as well
    // as a changed order.
    const QList<QAction*> originals = menu->actions();
    int originalTriggers = 0;
    QObject::connect(originals.at(0), &QAction::triggered, [&originalTriggers] { ++originalTriggers; });
    MenuTarget target;

    auto copy = std::unique_ptr<QMenu>(BKCopyMenuWithTags(menu.get(), {1, 2, 3, 1}, &target));
    EXPECT_EQ(menu->actions(), originals);
    for (const QAction* original : originals) {
        EXPECT_EQ(original->parent(), menu.get());
        EXPECT_EQ(original->data(), original->text() + " data");
    }
    originals.at(0)->trigger();
    EXPECT_EQ(originalTriggers, 1);
    EXPECT_TRUE(target.opened.isEmpty()) << "the original is not wired to the target";

    // A QPointer turns null when its object is deleted, so it shows whether deleting the copy took
    // an original with it.
    QPointer<QAction> kept = originals.at(0);
    copy.reset();
    EXPECT_TRUE(kept);
    EXPECT_EQ(menu->actions(), originals);
}

TEST(BKCopyMenuWithTags, ANullMenuGivesAnEmptyMenu)
{
    MenuTarget target;
    // Tags are given all the same, so the lookup has to cope with having no items to search.
    const std::unique_ptr<QMenu> copy(BKCopyMenuWithTags(nullptr, {1, 2}, &target));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->actions().isEmpty());
    EXPECT_EQ(copy->parent(), nullptr);
}

} // namespace

#include "bkcopymenuwithtags_test.moc"
