// The window brings back the bookmark shelf's display style that the person
// chose last: the shelf loads with the outline, the host sets the style.
#include "host/hostwindow.h"

#include "support/temporaryfolder.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const QString bookmarkShelf = QStringLiteral(BUILD_SHELVES "/BookmarkShelf.shelf");

class HostDisplayStyleTest : public ::testing::Test {
protected:
    HostDisplayStyleTest()
        : _dataHome("XDG_DATA_HOME", folder / "data")
        , _configHome("XDG_CONFIG_HOME", folder / "config")
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
        QCoreApplication::setApplicationName(QStringLiteral("shelfhost"));
        // Affects only QSettings objects made later, so it has to come before the first window.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(folder / "config"));
    }

    void SetUp() override
    {
        // Skipping in SetUp() keeps the test body from running, where shelves().at(0) needs a
        // loaded shelf.
        if (!QFileInfo::exists(bookmarkShelf + QStringLiteral("/Info.json")))
            GTEST_SKIP() << "the bookmark shelf is not built";
    }

    static std::unique_ptr<HostWindow> makeWindow()
    {
        HostOptions options;
        options.opensBrowser = false;
        auto window = std::make_unique<HostWindow>(options);
        window->loadShelves({bookmarkShelf});
        window->show();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // the window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // The view the shelf shows: "_outlineView" or "_browser".
    static QString shownView(const HostWindow& window)
    {
        const auto* tabs = window.shelves().at(0)->page()->findChild<QStackedWidget*>(QStringLiteral("_tabView"));
        // A missing stack or page gives an empty string, so the comparison fails with a readable
        // message and no null pointer is followed.
        return tabs && tabs->currentWidget() ? tabs->currentWidget()->objectName() : QString();
    }

    TemporaryFolder folder;

private:
    ScopedEnvironment _dataHome;
    ScopedEnvironment _configHome;
};

TEST_F(HostDisplayStyleTest, TheStyleLastChosenComesBackInTheNextWindow)
{
    EXPECT_EQ(shownView(*makeWindow()), "_outlineView") << "nothing chosen yet";
    const struct {
        const char* button;
        // The order matters: the outline is also what shows with nothing chosen, so it proves
        // something only after the browser has been stored and must be replaced.
        const char* shown;
    } choices[] = {{"_browserButton", "_browser"}, {"_tableButton", "_outlineView"}};
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.button);
        {
            // The inner scope destroys this window before the next one is made, so the style can't
            // come from a window still open.
            const std::unique_ptr<HostWindow> window = makeWindow();
            auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(choice.button));
            ASSERT_TRUE(button);
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(shownView(*window), choice.shown);
        }
        EXPECT_EQ(shownView(*makeWindow()), choice.shown);
    }
}

} // namespace
