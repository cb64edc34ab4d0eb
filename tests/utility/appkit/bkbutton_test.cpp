#include "utility/appkit/bkbutton.h"
#include "utility/appkit/bkmenubutton.h"
#include "utility/appkit/bkviews.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Where a button sends its action.
class ButtonTarget : public QObject {
    Q_OBJECT

public slots:
    void openBookmarkAction(QObject* sender) { senders.append(sender); }

public:
    QList<QObject*> senders;
};

// Answers the menu it is given to make (null: none) and remembers each ask.
class MenuDelegate : public QObject, public BKMenuButtonDelegate {
    Q_OBJECT

public:
    explicit MenuDelegate(bool answersMenu = true)
        : _answersMenu(answersMenu)
    {
    }
    QMenu* menuButtonMenuForEvent(BKMenuButton* button, const platform::Event& event) override
    {
        asked.append({button, event});
        if (!_answersMenu)
            return nullptr;
        auto* menu = new QMenu;
        menu->addAction("Open in Tabs");
        menus.append(menu);
        return menu;
    }
    struct Ask {
        BKMenuButton* button;
        platform::Event event;
    };
    QList<Ask> asked;
    QList<QPointer<QMenu>> menus;

private:
    bool _answersMenu;
};

namespace {

QIcon solidIcon(const QSize& size, const QColor& color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return QIcon(pixmap);
}

QColor pixelAt(const QPixmap& pixmap, const QPoint& point)
{
    return pixmap.toImage().pixelColor(point);
}

// A shown window holding one button at (20, 10), 40 by 30.
template<typename Button>
struct ButtonWindow {
    ButtonWindow()
    {
        window.resize(200, 100);
        button = new Button(&window);
        button->initWithFrame({20, 10, 40, 30});
        button->setTarget(&target);
        button->setAction("openBookmarkAction");
        window.show();
        QCoreApplication::processEvents();
    }
    ButtonTarget target;
    QWidget window;
    Button* button;
};

// Closes what is still open and lets it be deleted.
void closeMenus(const MenuDelegate& delegate)
{
    for (const QPointer<QMenu>& menu : delegate.menus) {
        if (menu)
            menu->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// --- BKButton

TEST(BKButton, AClickReleasedInsideSendsTheAction)
{
    struct Case {
        const char* name;
        Qt::MouseButton button;
        QPoint releasedAt;
        bool sends;
    };
    const Case cases[] = {
        {"a click", Qt::LeftButton, {20, 15}, true},
        {"released outside", Qt::LeftButton, {60, 15}, false},
        {"another button", Qt::RightButton, {20, 15}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ButtonWindow<BKButton> shown;
        QTest::mousePress(shown.button, test.button, {}, {20, 15});
        QTest::mouseRelease(shown.button, test.button, {}, test.releasedAt);
        EXPECT_EQ(shown.target.senders, test.sends ? QList<QObject*>{shown.button} : QList<QObject*>{});
        EXPECT_FALSE(shown.button->isSelected()) << "a click leaves the selection alone";
    }
}

TEST(BKButton, TabFocusesItSpaceActivatesItAClickDoesNotFocusIt)
{
    ButtonWindow<BKButton> shown;
    auto* field = new QLineEdit(&shown.window);
    field->setGeometry(80, 10, 100, 30);
    field->show();
    QApplication::setActiveWindow(&shown.window);
    field->setFocus();
    const QPixmap unfocused = shown.button->grab();

    QTest::mouseClick(shown.button, Qt::LeftButton);
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(shown.button->hasFocus());
    EXPECT_NE(shown.button->grab().toImage(), unfocused.toImage()) << "focus shows";

    QTest::keyClick(shown.button, Qt::Key_Space);
    EXPECT_EQ(shown.target.senders, (QList<QObject*>{shown.button, shown.button}));
}

TEST(BKButton, DrawsItsImageOverItsSelectedImage)
{
    struct Probe {
        QPoint at;
        QColor color;
        bool is;
    };
    struct Case {
        const char* name;
        QSize imageSize;
        bool selected;
        QList<Probe> probes;
    };
    const QColor image = Qt::red;
    const QColor selectedImage = Qt::blue;
    // The button is 40 by 30.
    const Case cases[] = {
        {"not selected: the image alone, at its size", {10, 10}, false,
            {{{20, 15}, image, true}, {{1, 1}, selectedImage, false}, {{12, 15}, image, false}}},
        {"selected: the selected image stretched behind it", {10, 10}, true,
            {{{20, 15}, image, true}, {{0, 0}, selectedImage, true}, {{39, 29}, selectedImage, true}}},
        {"a large image shrinks to the button, centred", {80, 80}, false,
            {{{6, 1}, image, true}, {{34, 28}, image, true}, {{3, 15}, image, false}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        BKButton button;
        button.initWithFrame({0, 0, 40, 30});
        button.setBordered(false);
        button.setImage(solidIcon(test.imageSize, image));
        button.setSelectedImage(solidIcon({4, 4}, selectedImage));
        button.setSelected(test.selected);
        EXPECT_EQ(button.isSelected(), test.selected);
        const QPixmap shot = button.grab();
        for (const Probe& probe : test.probes) {
            const QColor found = pixelAt(shot, probe.at);
            EXPECT_EQ(found == probe.color, probe.is)
                << probe.at.x() << "," << probe.at.y() << " is " << found.name().toStdString();
        }
    }
}

TEST(BKButton, BorderedDrawsARaisedBevel)
{
    BKButton button;
    button.initWithFrame({0, 0, 40, 30});
    const QPalette palette = button.palette();
    ASSERT_TRUE(button.isBordered());
    QImage shot = button.grab().toImage();
    // Palette colours are finer than a pixel's: compared as pixels.
    EXPECT_EQ(shot.pixel(0, 0), palette.color(QPalette::Light).rgb());
    EXPECT_EQ(shot.pixel(39, 29), palette.color(QPalette::Dark).rgb());
    EXPECT_EQ(shot.pixel(20, 15), palette.color(QPalette::Button).rgb());

    button.setBordered(false);
    shot = button.grab().toImage();
    EXPECT_NE(shot.pixel(0, 0), palette.color(QPalette::Light).rgb());
    EXPECT_NE(shot.pixel(39, 29), palette.color(QPalette::Dark).rgb());
}

TEST(BKButton, KeepsTheSizeOfItsFrame)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* button = new BKButton;
    button->initWithFrame({12, 8, 30, 22});
    EXPECT_EQ(button->geometry(), QRect(12, 8, 30, 22));
    EXPECT_EQ(button->sizeHint(), QSize(30, 22));
    EXPECT_EQ(button->minimumSizeHint(), QSize(30, 22));

    layout->addWidget(button);
    window.resize(300, 120);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(button->size(), QSize(30, 22)) << "a layout neither stretches nor squeezes it";
}

// --- BKMenuButton

TEST(BKMenuButton, APressPopsUpTheDelegatesMenuBelowIt)
{
    ButtonWindow<BKMenuButton> shown;
    MenuDelegate delegate;
    shown.button->setDelegate(&delegate);

    QTest::mousePress(shown.button, Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, {5, 6});
    ASSERT_EQ(delegate.asked.size(), 1);
    EXPECT_EQ(delegate.asked[0].button, shown.button);
    EXPECT_EQ(delegate.asked[0].event.globalLocation, shown.button->mapToGlobal(QPoint(5, 6)));
    EXPECT_EQ(delegate.asked[0].event.modifierFlags, Qt::ShiftModifier | Qt::AltModifier);

    const QPointer<QMenu> menu = delegate.menus.value(0);
    ASSERT_TRUE(menu);
    EXPECT_EQ(shown.button->openMenu(), menu);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), shown.button->mapToGlobal(QPoint(0, shown.button->height())));

    QTest::mouseRelease(shown.button, Qt::LeftButton, {}, {5, 6});
    EXPECT_TRUE(shown.target.senders.isEmpty()) << "the menu, not the action";
    EXPECT_TRUE(menu->isVisible());

    menu->close();
    EXPECT_EQ(shown.button->openMenu(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(menu) << "deleted once closed";
}

TEST(BKMenuButton, WithoutAMenuNothingShows)
{
    struct Case {
        const char* name;
        std::function<QObject*()> delegate;
        Qt::MouseButton button;
        int asks;
    };
    const Case cases[] = {
        {"the delegate answers none", [] { return new MenuDelegate(false); }, Qt::LeftButton, 1},
        {"no delegate", [] { return nullptr; }, Qt::LeftButton, 0},
        {"an object that is no delegate", [] { return new QObject; }, Qt::LeftButton, 0},
        {"the right button", [] { return new MenuDelegate; }, Qt::RightButton, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ButtonWindow<BKMenuButton> shown;
        const std::unique_ptr<QObject> delegate(test.delegate());
        shown.button->setDelegate(delegate.get());
        QTest::mouseClick(shown.button, test.button);
        const auto* menuDelegate = dynamic_cast<MenuDelegate*>(delegate.get());
        EXPECT_EQ(menuDelegate ? menuDelegate->asked.size() : 0, test.asks);
        EXPECT_EQ(shown.button->openMenu(), nullptr);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(shown.target.senders.isEmpty());
        if (menuDelegate)
            closeMenus(*menuDelegate);
    }
}

TEST(BKMenuButton, KeysPopUpTheMenuFromTheCentre)
{
    struct Case {
        Qt::Key key;
        bool pops;
    };
    const Case cases[] = {
        {Qt::Key_Space, true}, {Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Menu, true},
        {Qt::Key_A, false}, {Qt::Key_Tab, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(QKeySequence(test.key).toString().toStdString());
        ButtonWindow<BKMenuButton> shown;
        MenuDelegate delegate;
        shown.button->setDelegate(&delegate);
        QTest::keyClick(shown.button, test.key, Qt::ControlModifier);
        ASSERT_EQ(delegate.asked.size(), test.pops ? 1 : 0);
        if (test.pops) {
            EXPECT_EQ(delegate.asked[0].event.globalLocation, shown.button->mapToGlobal(shown.button->rect().center()));
            EXPECT_EQ(delegate.asked[0].event.modifierFlags, Qt::ControlModifier);
            EXPECT_EQ(shown.button->openMenu(), delegate.menus.value(0));
            EXPECT_TRUE(shown.target.senders.isEmpty());
        }
        closeMenus(delegate);
        EXPECT_EQ(shown.button->openMenu(), nullptr);
    }
}

// --- BKSplitView and BKColoredView

TEST(BKSplitView, AThinDividerIsALineWithAWiderGrip)
{
    BKSplitView view;
    view.setChildrenCollapsible(false);
    auto* left = new BKColoredView;
    left->setBackgroundColor(Qt::red);
    auto* right = new BKColoredView;
    right->setBackgroundColor(Qt::blue);
    view.addWidget(left);
    view.addWidget(right);
    // As a nib does: the type after the subviews.
    view.setSplitType(1);
    view.resize(300, 80);
    view.show();
    QCoreApplication::processEvents();

    const int line = right->x() - 1;
    EXPECT_EQ(left->geometry().right(), line - 1) << "one pixel between the panes";
    QSplitterHandle* handle = view.handle(1);
    EXPECT_GE(handle->width(), 5) << "the grip";
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixel(line, 40), view.palette().color(QPalette::Mid).rgb());
    EXPECT_EQ(shot.pixelColor(line - 1, 40), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(line + 1, 40), QColor(Qt::blue));

    // Grabbed at the grip's edge, off the line: the divider follows the
    // pointer, without a jump, and the delegate still holds it back.
    struct Holding : QObject, platform::SplitViewDelegate {
        qreal limit = 0;
        qreal splitViewConstrainMaxCoordinateOfSubviewAt(platform::SplitView*, qreal, int) override { return limit; }
    } delegate;
    delegate.limit = line + 40;
    view.setDelegate(&delegate);
    const QPoint grab = handle->mapToGlobal(QPoint(0, 40));
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFromGlobal(grab));
    QTest::mouseMove(handle, handle->mapFromGlobal(grab + QPoint(10, 0)));
    EXPECT_EQ(right->x() - 1, line + 10);
    QTest::mouseMove(handle, handle->mapFromGlobal(grab + QPoint(60, 0)));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(grab + QPoint(60, 0)));
    EXPECT_EQ(right->x() - 1, line + 40);

    view.setSplitType(0);
    EXPECT_EQ(view.handleWidth(), view.style()->pixelMetric(QStyle::PM_SplitterWidth, nullptr, &view));
}

TEST(BKColoredView, FillsWithTheWindowColourUntilGivenOne)
{
    BKColoredView view;
    view.resize(20, 20);
    EXPECT_EQ(view.backgroundColor(), view.palette().color(QPalette::Window));
    view.setBackgroundColor(QColor(10, 200, 30));
    EXPECT_EQ(pixelAt(view.grab(), {10, 10}), QColor(10, 200, 30));
}

} // namespace

#include "bkbutton_test.moc"
