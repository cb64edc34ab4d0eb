/*
 * Drives BKTreeController over a small tree of bookmarks and reads it back as the item model a
 * view would see. The fixture gives it a context provider, the property paths to follow and a sort
 * order, and then has it fetch its content. The tests go on to sort, filter, select or drag, and
 * compare the rows as text or the bookmarks by pointer. Rows stand for nodes, and a node names its
 * bookmark by the property "observedObject".
 */
#include "platform/system/objectcontext.h"
#include "platform/ui/outlineview.h"
#include "utility/appkit/bktreecontroller.h"

#include "support/testbookmark.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// The host's side: an object context that names its tree by properties, and
// the nib's owner that answers it.
class BookmarkContext : public QObject, public platform::ObjectContext {
    Q_OBJECT
    Q_PROPERTY(QObject* rootBookmark READ rootBookmark CONSTANT)

public:
    // The content key path "rootBookmark.children" starts at this property, so renaming it here
    // means changing the path in the tests too.
    QObject* rootBookmark() { return &root; }
    TestBookmark root{"root", 0};
};

// Hands out the address of its own member, so it has to outlive whatever uses the context.
class ContextOwner : public QObject, public platform::ObjectContextProvider {
public:
    platform::ObjectContext* managedObjectContext() override { return &context; }
    BookmarkContext context;
};

class RecordingDelegate : public QObject, public BKTreeControllerDelegate {
public:
    void bkTreeControllerOutlineViewWriteItemsToPasteboard(BKTreeController* controller,
                                                           platform::OutlineView* outlineView,
                                                           const QList<QObject*>& items, QMimeData* pasteboard) override
    {
        calls.push_back({controller, outlineView, items});
        // The call is recorded either way. Leaving the pasteboard empty plays a delegate that has
        // nothing to offer for the drag.
        if (writes)
            pasteboard->setText("written");
    }
    struct Call {
        BKTreeController* controller;
        platform::OutlineView* outlineView;
        QList<QObject*> items;
    };
    std::vector<Call> calls;
    bool writes = true;
};

// Rows as the views see them: "title" for a row, "title[...]" for one with
// rows below it, made as they are asked for.
std::string rows(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    std::string text;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        text += (row ? ", " : "") + index.data().toString().toStdString();
        // Goes by rowCount, not hasChildren, so an empty folder prints as its bare title. The
        // recursion ends only if the model's tree does, which matters for the test with folders
        // that contain themselves.
        if (model.rowCount(index) > 0)
            text += "[" + rows(model, index) + "]";
    }
    return text;
}

class BKTreeControllerTest : public ::testing::Test {
protected:
    BKTreeControllerTest()
    {
        // Made out of order: the indexes decide.
        TestBookmark& root = owner.context.root;
        tools = (new TestBookmark("Tools", 1, &root))->folder("Folder");
        reading = (new TestBookmark("Reading", 0, &root))->folder("Folder");
        (new TestBookmark("Atom", 1, reading))->page("HTML", "https://atom.example/");
        (new TestBookmark("RSS", 0, reading))->page("HTML", "https://rss.example/");
        empty = (new TestBookmark("Empty", 2, &root))->folder("Folder");
        qt = (new TestBookmark("Qt", 0, tools))->page("HTML", "https://qt.example/");

        controller.setContextProvider(&owner);
        controller.setContentKeyPath("rootBookmark.children");
        controller.setFolderKeyPath("isFolder");
        controller.setToolTipKeyPaths({"title", "urlString"});
        // True sorts upwards: the indexes 0, 1 and 2 give Reading, Tools and Empty.
        controller.setSortDescriptors({{"index", true}});
        // Comes last because it fetches through the provider and the content path set above.
        controller.prepareContent();
    }

    // Replaces the selection with whole rows, added one at a time in the order given. That order
    // may differ from the tree's, and the selection may be reported as changed several times on
    // the way.
    void select(const QList<QObject*>& bookmarks)
    {
        controller.selectionModel()->clearSelection();
        for (QObject* bookmark : bookmarks)
            controller.selectionModel()->select(controller.indexForObject(bookmark),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Declared before the controller, which is given a pointer to it, and so destroyed after it.
    ContextOwner owner;
    BKTreeController controller;
    TestBookmark* tools;
    TestBookmark* reading;
    TestBookmark* empty;
    TestBookmark* qt;
};

TEST_F(BKTreeControllerTest, FetchesTheContextsContentSiblingsInIndexOrder)
{
    EXPECT_EQ(controller.content().size(), 3);
    EXPECT_EQ(rows(controller), "Reading[RSS, Atom], Tools[Qt], Empty");
    // Takes effect at once, with no new prepareContent, and at every level: RSS and Atom swap
    // places within Reading as well.
    controller.setSortDescriptors({{"index", false}});
    EXPECT_EQ(rows(controller), "Empty, Tools[Qt], Reading[Atom, RSS]");

    // Folders open even when empty; pages never do.
    const QModelIndex emptyRow = controller.indexForObject(empty);
    // The folder has no rows, so this answer cannot come from rowCount.
    EXPECT_TRUE(controller.hasChildren(emptyRow));
    EXPECT_FALSE(controller.flags(emptyRow).testFlag(Qt::ItemNeverHasChildren));
    const QModelIndex qtRow = controller.indexForObject(qt);
    EXPECT_FALSE(controller.hasChildren(qtRow));
    EXPECT_TRUE(controller.flags(qtRow).testFlag(Qt::ItemNeverHasChildren));
    // The values of the two tool tip key paths, in the order they were set, one to a line.
    EXPECT_EQ(qtRow.data(Qt::ToolTipRole).toString(), "Qt\nhttps://qt.example/");

    // Each row's node answers the object it stands for.
    const auto* node = qtRow.data(platform::ItemObjectRole).value<QObject*>();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->property("observedObject").value<QObject*>(), qt);
    // Going from index to node and back has to end at the same row.
    EXPECT_EQ(controller.indexForNode(controller.nodeForIndex(qtRow)), qtRow);
}

TEST_F(BKTreeControllerTest, WithoutAContextTheContentStays)
{
    BKTreeController unprovided;
    unprovided.setContentKeyPath("rootBookmark.children");
    unprovided.prepareContent();
    EXPECT_TRUE(unprovided.content().isEmpty());
    // Content set by hand has to survive a prepareContent that finds no provider; it is neither
    // cleared nor replaced.
    unprovided.setContent({reading});
    unprovided.prepareContent();
    EXPECT_EQ(unprovided.content(), QList<QObject*>({reading}));
}

TEST_F(BKTreeControllerTest, SelectedObjectsComeInTheOrderOfTheTree)
{
    int changes = 0;
    QObject::connect(&controller, &BKTreeController::selectionDidChange, [&] { ++changes; });
    // Selected in the order Empty, Qt, Reading, but reported from the top of the tree down, with
    // Qt in its place below Tools.
    select({empty, qt, reading});
    EXPECT_EQ(controller.selectedObjects(), QList<QObject*>({reading, qt, empty}));
    // A single object is returned only when exactly one is selected; otherwise a caller has to use
    // selectedObjects.
    EXPECT_EQ(controller.selection(), nullptr) << "several selected";
    select({qt});
    EXPECT_EQ(controller.selection(), qt);
    // No exact count, as select() clears first and then adds row by row.
    EXPECT_GT(changes, 0);
    select({});
    EXPECT_TRUE(controller.selectedObjects().isEmpty());
}

TEST_F(BKTreeControllerTest, AFilterKeepsMatchesAndTheFoldersThatLeadToThem)
{
    // Reading does not match by its own title and stays only because Atom lies below it. Tools has
    // no match below it, so it goes along with Qt, whose index is then invalid.
    controller.setFilterPredicate([](QObject* bookmark) { return bookmark->property("title").toString() == "Atom"; });
    EXPECT_EQ(rows(controller), "Reading[Atom]");
    EXPECT_FALSE(controller.indexForObject(qt).isValid());
    // An empty function takes the filter off.
    controller.setFilterPredicate({});
    EXPECT_EQ(rows(controller), "Reading[RSS, Atom], Tools[Qt], Empty");
}

TEST_F(BKTreeControllerTest, AFolderThatHoldsItsOwnFolderEndsThere)
{
    // Makes two loops: Reading directly inside itself, and Tools holding the root that holds
    // Tools. The root is marked as a folder so that it can show rows.
    reading->children.append(reading);
    owner.context.root.isFolder = true;
    tools->children.append(&owner.context.root);
    controller.prepareContent();
    // A folder is left out where it is already among its own ancestors. Reading therefore appears
    // again below root, where it is not one, while Tools does not. Qt and root both have index 0
    // and keep the order in which they were added.
    EXPECT_EQ(rows(controller), "Reading[RSS, Atom], Tools[Qt, root[Reading[RSS, Atom], Empty]], Empty");
    controller.setFilterPredicate([](QObject* bookmark) { return bookmark->property("title").toString() == "Atom"; });
    EXPECT_EQ(rows(controller), "Reading[Atom], Tools[root[Reading[Atom]]]");
}

TEST_F(BKTreeControllerTest, DraggedRowsReachTheDelegateAsNodesInTheirOrder)
{
    RecordingDelegate delegate;
    controller.setDelegate(&delegate);
    platform::OutlineView outline;
    const QModelIndex qtRow = controller.indexForObject(qt);
    const QModelIndex readingRow = controller.indexForObject(reading);
    QMimeData pasteboard;
    // Both columns of one row count once.
    EXPECT_TRUE(controller.outlineViewWriteItemsToPasteboard(&outline, {qtRow, readingRow, qtRow}, &pasteboard));
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].controller, &controller);
    EXPECT_EQ(delegate.calls[0].outlineView, &outline);
    ASSERT_EQ(delegate.calls[0].items.size(), 2);
    // The items follow the indexes as passed, not the tree: Qt comes first although Reading stands
    // above it.
    EXPECT_EQ(delegate.calls[0].items[0]->property("observedObject").value<QObject*>(), qt);
    EXPECT_EQ(delegate.calls[0].items[1]->property("observedObject").value<QObject*>(), reading);

    // Nothing written, no drag.
    delegate.writes = false;
    // A new pasteboard, since the first already holds the text written to it.
    QMimeData untouched;
    EXPECT_FALSE(controller.outlineViewWriteItemsToPasteboard(&outline, {qtRow}, &untouched));
    // Null tells a Qt view that there is nothing to drag.
    EXPECT_EQ(controller.mimeData({qtRow}), nullptr);
    delegate.writes = true;
    // The caller of mimeData owns the result.
    std::unique_ptr<QMimeData> dragged(controller.mimeData({qtRow}));
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->text(), "written");
}

} // namespace

#include "bktreecontroller_test.moc"
