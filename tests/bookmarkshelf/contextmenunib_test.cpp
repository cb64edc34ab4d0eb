// The shared context menu's life: a program of its own, since the menu, once
// loaded, stays for the life of the process.
#include "bookmarkshelffixture.h"

#include "bookmarkshelf/tnbookmarkcontextmenu.h"

#include <filesystem>

namespace {

using ContextMenuNibTest = BookmarkShelfTest;

TEST_F(ContextMenuNibTest, LoadedOnceAndTriedAgainWhileItCannotBe)
{
    const std::string copy = folder / "BookmarkShelf.shelf";
    std::filesystem::copy(bookmarkShelfPath.toStdString(), copy, std::filesystem::copy_options::recursive);
    const std::string nib = copy + "/Resources/BookmarkContextMenu.ui";
    std::filesystem::rename(nib, nib + ".away");
    platform::Bundle::setMainBundlePath(QString::fromStdString(copy));
    load(QString::fromStdString(copy));

    // Each try says so; the shelf's menu is then empty.
    testing::internal::CaptureStderr();
    EXPECT_EQ(TNBookmarkContextMenu::contextMenu(), nullptr);
    click(qt);
    std::unique_ptr<QMenu> empty(shelf->_contextMenuForViewEvent(&outline(), {QPoint(-1000, -1000), {}}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->actions().isEmpty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Could not load BookmarkContextMenu.nib\nCould not load BookmarkContextMenu.nib\n");

    // Once it is there, the first request loads it and the rest reuse it.
    std::filesystem::rename(nib + ".away", nib);
    testing::internal::CaptureStderr();
    QMenu* menu = TNBookmarkContextMenu::contextMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(TNBookmarkContextMenu::contextMenu(), menu);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(tagsOf(menu), QList<int>({4000, 4001, 4002, 4003, 4004, 4005}));
    for (const QAction* item : menu->actions()) {
        SCOPED_TRACE(item->text().toStdString());
        EXPECT_FALSE(item->text().isEmpty());
        const QByteArray action = item->property("action").toByteArray();
        EXPECT_GE(shelf->metaObject()->indexOfSlot(action + "(QObject*)"), 0) << action.constData();
    }

    // A copy leaves the shared menu as it was.
    std::unique_ptr<QMenu> copied(shelf->_contextMenuForViewEvent(&outline(), {QPoint(-1000, -1000), {}}));
    EXPECT_EQ(tagsOf(copied.get()), QList<int>({4000, 4004, 4005, 4001}));
    EXPECT_EQ(menu->actions().size(), 6);
    EXPECT_FALSE(menu->actions()[0]->data().isValid());
}

} // namespace
