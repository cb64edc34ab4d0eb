/*
 * Checks widgets that arrange or draw their contents: TabView choosing a page by identifier,
 * ScrollView holding one document view at a time, SplitView keeping a divider within its limits,
 * and ImageView scaling a picture. The tests share no fixture; each makes its own widgets, shows
 * them where layout or visibility matters, and processes events where the layout must settle
 * before it is measured. The helpers make pictures of one colour, read single pixels, and build
 * split views and drag their dividers with the mouse, so results can be compared as plain numbers
 * and colours.
 */
#include "platform/ui/imageview.h"
#include "platform/ui/scrollview.h"
#include "platform/ui/splitview.h"
#include "platform/ui/tabview.h"

#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QPixmap solidPixmap(const QSize& size, const QColor& color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

QIcon solidIcon(const QSize& size, const QColor& color)
{
    return QIcon(solidPixmap(size, color));
}

// The point counts the pixmap's own pixels, whatever its device pixel ratio.
QColor pixelAt(const QPixmap& pixmap, const QPoint& point)
{
    return pixmap.toImage().pixelColor(point);
}

// --- TabView

TEST(TabView, SelectsTheItemOfAnIdentifier)
{
    platform::TabView tabs;
    EXPECT_EQ(tabs.identifierOfSelectedTabViewItem(), QString());

    auto* bookmarks = new QWidget;
    bookmarks->setProperty("identifier", "bookmarks");
    auto* history = new QWidget;
    // Has no identifier property, so its object name stands in.
    history->setObjectName("history");
    auto* feeds = new QWidget;
    feeds->setObjectName("feedsPage");
    // Has both a name and an identifier: the property wins, and a byte array serves as well as a
    // string.
    feeds->setProperty("identifier", QByteArray("feeds"));
    tabs.addWidget(bookmarks);
    tabs.addWidget(history);
    tabs.addWidget(feeds);

    tabs.selectTabViewItemWithIdentifier("history");
    EXPECT_EQ(tabs.currentWidget(), history);
    EXPECT_EQ(tabs.identifierOfSelectedTabViewItem(), "history");

    tabs.selectTabViewItemWithIdentifier("feeds");
    EXPECT_EQ(tabs.currentWidget(), feeds);
    EXPECT_EQ(tabs.identifierOfSelectedTabViewItem(), "feeds");

    tabs.selectTabViewItemWithIdentifier("bookmarks");
    // Neither an unknown identifier nor an object name that an identifier
    // hides selects anything.
    tabs.selectTabViewItemWithIdentifier("unknown");
    tabs.selectTabViewItemWithIdentifier("feedsPage");
    EXPECT_EQ(tabs.currentWidget(), bookmarks);
    // Called without a view, and a null item gives an empty identifier.
    EXPECT_EQ(platform::TabView::identifierOfItem(nullptr), QString());
}

TEST(TabView, ThePageShownFillsTheBounds)
{
    platform::TabView tabs;
    tabs.resize(320, 200);
    auto* first = new QWidget;
    first->setProperty("identifier", "first");
    auto* second = new QWidget;
    second->setProperty("identifier", "second");
    tabs.addWidget(first);
    tabs.addWidget(second);
    tabs.show();

    EXPECT_EQ(tabs.bounds(), QRect(0, 0, 320, 200));
    EXPECT_EQ(first->geometry(), tabs.bounds());
    tabs.selectTabViewItemWithIdentifier("second");
    EXPECT_EQ(second->geometry(), tabs.bounds());

    // Resized while another page shows, then shown again.
    tabs.resize(400, 260);
    EXPECT_EQ(second->geometry(), tabs.bounds());
    tabs.selectTabViewItemWithIdentifier("first");
    // This page was hidden during the resize, so it must have the new size by the time it is shown
    // again.
    EXPECT_EQ(first->geometry(), QRect(0, 0, 400, 260));
}

// --- ScrollView

TEST(ScrollView, FormerDocumentViewsLiveOnHiddenWhileThePaneDoes)
{
    auto pane = std::make_unique<platform::ScrollView>();
    pane->resize(200, 150);
    pane->show();
    // These pointers watch without owning and turn null when a widget is deleted.
    QPointer<QWidget> list = new QWidget;
    list->resize(300, 400);
    QPointer<QWidget> detail = new QWidget;
    detail->resize(120, 90);

    pane->setDocumentView(list);
    pane->resize(500, 500);
    EXPECT_EQ(pane->documentView(), list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->size(), QSize(300, 400)) << "the pane never resizes its view";

    pane->setDocumentView(detail);
    // Would carry out any pending deleteLater(), so a list that is still there afterwards was
    // really kept.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isHidden());
    // Still a child of the pane, which is why it can be shown again below and is deleted with the
    // pane in the end.
    EXPECT_EQ(list->parentWidget(), pane.get());
    EXPECT_EQ(pane->documentView(), detail);
    EXPECT_TRUE(detail->isVisible());

    pane->setDocumentView(list);
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->isHidden());
    EXPECT_TRUE(list->isVisible());

    // Null takes the view out and puts nothing in its place; the former one is hidden, not
    // deleted.
    pane->setDocumentView(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pane->documentView(), nullptr);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isHidden());

    pane.reset();
    EXPECT_FALSE(list);
    EXPECT_FALSE(detail);
}

TEST(ScrollView, ContentSizeIsTheVisiblePart)
{
    platform::ScrollView pane;
    // Without a frame the visible part is the whole pane, 200 by 120, as long as no scroller
    // shows.
    pane.setFrameShape(QFrame::NoFrame);
    pane.resize(200, 120);
    auto* small = new QWidget;
    small->resize(50, 50);
    pane.setDocumentView(small);
    pane.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.contentSize(), QSize(200, 120));

    auto* tall = new QWidget;
    tall->resize(50, 1000);
    pane.setDocumentView(tall);
    QCoreApplication::processEvents();
    // The vertical scroller now takes part of the width.
    EXPECT_EQ(pane.contentSize(), pane.viewport()->size());
    EXPECT_LT(pane.contentSize().width(), 200);
    EXPECT_EQ(pane.contentSize().height(), 120);
}

TEST(ScrollView, PostsChangesOnlyWhileAsked)
{
    struct Case {
        const char* name;
        std::function<void(platform::ScrollView&)> change;
        // The bounds are the part of the contents seen, the frame is the pane's place in its
        // parent. A resize changes both, a move only the frame, and scrolling only the bounds.
        bool boundsChange;
        bool frameChange;
    };
    const Case cases[] = {
        {"the pane resized", [](platform::ScrollView& pane) { pane.resize(260, 150); }, true, true},
        {"the pane moved", [](platform::ScrollView& pane) { pane.move(30, 25); }, false, true},
        {"the contents scrolled",
            [](platform::ScrollView& pane) {
                QTest::keyClick(&pane, Qt::Key_PageDown);
                // Makes sure the key did scroll. It leaves only this function; the case goes on to
                // its checks.
                ASSERT_GT(pane.verticalScrollBar()->value(), 0);
            },
            true, false},
    };
    for (const Case& test : cases) {
        // Every change is made with the notifications off and then on, so a signal that ignores
        // the setting fails the first round.
        for (const bool posting : {false, true}) {
            SCOPED_TRACE(testing::Message() << test.name << (posting ? ", posting" : ", not posting"));
            QWidget window;
            window.resize(400, 300);
            auto* pane = new platform::ScrollView(&window);
            pane->setGeometry(10, 10, 200, 120);
            auto* tall = new QWidget;
            tall->resize(50, 1000);
            pane->setDocumentView(tall);
            window.show();
            QCoreApplication::processEvents();

            // The spies start after the window is shown and laid out, so nothing sent by the first
            // layout is counted.
            QSignalSpy bounds(pane, &platform::ScrollView::boundsDidChange);
            QSignalSpy frame(pane, &platform::ScrollView::frameDidChange);
            pane->setPostsBoundsChangedNotifications(posting);
            pane->setPostsFrameChangedNotifications(posting);
            test.change(*pane);
            QCoreApplication::processEvents();

            // Asks only whether a signal came, since one change may be told more than once.
            EXPECT_EQ(!bounds.isEmpty(), posting && test.boundsChange);
            EXPECT_EQ(!frame.isEmpty(), posting && test.frameChange);
            for (const QSignalSpy* spy : {&bounds, &frame}) {
                for (const QList<QVariant>& arguments : *spy)
                    EXPECT_EQ(arguments.at(0).value<QObject*>(), pane);
            }
        }
    }
}

// --- SplitView

// Answers a fixed limit and remembers what it was asked.
class HoldingDelegate : public QObject, public platform::SplitViewDelegate {
public:
    explicit HoldingDelegate(qreal limit)
        : _limit(limit)
    {
    }
    qreal splitViewConstrainMaxCoordinateOfSubviewAt(platform::SplitView* view, qreal proposed, int index) override
    {
        asked.append({view, proposed, index});
        // Returned whatever was proposed, even if it lies out of range or is not a number; the
        // view has to keep the divider within bounds.
        return _limit;
    }
    struct Question {
        platform::SplitView* view;
        qreal proposed;
        int index;
    };
    QList<Question> asked;

private:
    qreal _limit;
};

// Remembers what it was asked and answers as every delegate does by default.
class DefaultDelegate : public QObject, public platform::SplitViewDelegate {
public:
    qreal splitViewConstrainMaxCoordinateOfSubviewAt(platform::SplitView* view, qreal proposed, int index) override
    {
        proposals.append(proposed);
        // Leaves the answer to the base class, which returns the proposal as it came.
        return SplitViewDelegate::splitViewConstrainMaxCoordinateOfSubviewAt(view, proposed, index);
    }
    QList<qreal> proposals;
};

// A horizontal split view, shown, of subviews of these minimum widths.
std::unique_ptr<platform::SplitView> shownSplitView(const QList<int>& minimumWidths, int width = 400)
{
    auto view = std::make_unique<platform::SplitView>();
    // A QSplitter otherwise lets a drag collapse a subview to nothing, past its minimum width, and
    // the limits tested here would not hold.
    view->setChildrenCollapsible(false);
    for (const int minimumWidth : minimumWidths) {
        auto* subview = new QWidget;
        subview->setMinimumWidth(minimumWidth);
        view->addWidget(subview);
    }
    view->resize(width, 100);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

// Where divider `index` stands: the leading edge of the subview after it,
// less the divider itself.
int dividerPosition(const platform::SplitView& view, int index)
{
    // right() is the last pixel inside the subview, so one more is the divider's left edge: a
    // first subview 80 wide ends at 79 and its divider stands at 80.
    return view.widget(index)->geometry().right() + 1;
}

// Drags divider `index` by `distance` with the mouse, as a person would.
// The handle moves under the pointer, so each point is mapped afresh.
void dragDivider(platform::SplitView& view, int index, int distance)
{
    // Qt's handle 0 belongs to the first widget and stays hidden, so the divider after subview 0
    // is handle 1.
    QSplitterHandle* handle = view.handle(index + 1);
    const QPoint grab = handle->mapToGlobal(handle->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->mapFromGlobal(grab));
    // Moves in two steps, half way and then the full way: 15 and 30 for a distance of 30.
    for (const int step : {distance / 2, distance})
        QTest::mouseMove(handle, handle->mapFromGlobal(grab + QPoint(step, 0)));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(grab + QPoint(distance, 0)));
}

TEST(SplitView, TheDelegateHoldsADraggedDividerBack)
{
    const auto view = shownSplitView({40, 40, 40}, 600);
    view->setSizes({200, 200, 200});
    const int first = dividerPosition(*view, 0);
    const int start = dividerPosition(*view, 1);
    // The limit is a place in the view, not a distance, so it stays put between the drags. The
    // second drag starts at start + 30 and asks for start + 230, but stops at start + 50.
    HoldingDelegate delegate(start + 50);
    view->setDelegate(&delegate);

    dragDivider(*view, 1, 30);
    EXPECT_EQ(dividerPosition(*view, 1), start + 30) << "followed within the limit";
    dragDivider(*view, 1, 200);
    EXPECT_EQ(dividerPosition(*view, 1), start + 50);
    EXPECT_EQ(dividerPosition(*view, 0), first) << "the other divider stays";

    ASSERT_FALSE(delegate.asked.isEmpty());
    const int handleSize = view->handle(2)->sizeHint().width();
    // The proposal is the farthest place the divider could take, not where the pointer is, so it
    // is the same in both drags. Only the dragged divider, number 1, is asked about.
    for (const HoldingDelegate::Question& question : delegate.asked) {
        EXPECT_EQ(question.view, view.get());
        EXPECT_EQ(question.index, 1);
        // As far as the last subview's minimum width allows.
        EXPECT_EQ(question.proposed, 600 - 40 - handleSize);
    }
}

TEST(SplitView, DividerStaysWithinWhatTheSubviewsAllow)
{
    struct Case {
        const char* name;
        // Makes a fresh delegate for each case, or none. A QObject that is no SplitViewDelegate
        // has to count as none.
        std::function<QObject*()> delegate;
        int distance;
        // -1 stands for the farthest place to the right. That depends on the handle's width, which
        // the style decides, so it is worked out in the loop.
        int expected;
    };
    // Two subviews of 80 and 60 pixels at least in 400.
    const Case cases[] = {
        {"no delegate, dragged far right", [] { return nullptr; }, 1000, -1},
        {"no delegate, dragged far left", [] { return nullptr; }, -1000, 80},
        {"a delegate answering beyond the range", [] { return new HoldingDelegate(5000); }, 1000, -1},
        {"a delegate answering below the range", [] { return new HoldingDelegate(-5000); }, 100, 80},
        {"a delegate answering NaN", [] { return new HoldingDelegate(qQNaN()); }, 1000, -1},
        {"a delegate answering the proposal", [] { return new DefaultDelegate; }, 1000, -1},
        {"an object that is no delegate", [] { return new QObject; }, 1000, -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto view = shownSplitView({80, 60});
        const std::unique_ptr<QObject> delegate(test.delegate());
        view->setDelegate(delegate.get());
        const int farthest = 400 - 60 - view->handle(1)->sizeHint().width();

        dragDivider(*view, 0, test.distance);
        // An answer beyond the range or not a number leaves the divider free to go to the farthest
        // place; one below the range puts it at 80, the first subview's minimum, even though the
        // drag goes right.
        EXPECT_EQ(dividerPosition(*view, 0), test.expected < 0 ? farthest : test.expected);
        if (auto* answering = dynamic_cast<DefaultDelegate*>(delegate.get())) {
            ASSERT_FALSE(answering->proposals.isEmpty());
            EXPECT_EQ(answering->proposals.last(), farthest);
        }
    }
}

TEST(SplitView, DefaultDelegateAnswersTheProposal)
{
    platform::SplitView view;
    platform::SplitViewDelegate delegate;
    EXPECT_EQ(delegate.splitViewConstrainMaxCoordinateOfSubviewAt(&view, 123.5, 2), 123.5);
}

// --- ImageView

TEST(ImageView, FitsTheImageCentred)
{
    struct Case {
        const char* name;
        QSize image;
        // Scaled by the smaller of the two ratios and centred. A 10 by 20 image in 40 by 40 has
        // ratios 4 and 2, so it becomes 20 by 40 with (40 - 20) / 2 = 10 left free on each side.
        QRect expected;
    };
    const Case cases[] = {
        {"a tall image grows to the height", {10, 20}, {10, 0, 20, 40}},
        {"a wide image shrinks to the width", {80, 40}, {0, 10, 40, 20}},
        {"a square image fills the view", {40, 40}, {0, 0, 40, 40}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        platform::ImageView view;
        view.setFixedSize(40, 40);
        view.setImage(solidIcon(test.image, Qt::red));
        const QPixmap shot = view.grab();
        const QRect inside = test.expected;
        // The corners are the last pixels inside: for the tall image they run from (10, 0) to (29,
        // 39). All four have to be red, so an image too small or off centre fails.
        for (const QPoint& corner : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()})
            EXPECT_EQ(pixelAt(shot, corner), QColor(Qt::red)) << corner.x() << "," << corner.y();
        const QRect bounds = view.rect();
        for (const QPoint& outside : {inside.topLeft() - QPoint(1, 1), inside.bottomRight() + QPoint(1, 1)}) {
            if (bounds.contains(outside)) {
                EXPECT_NE(pixelAt(shot, outside), QColor(Qt::red)) << outside.x() << "," << outside.y();
            }
        }
    }
}

TEST(ImageView, DrawsTheVariantForThePixelDensity)
{
    QIcon image;
    // The colour tells which variant was drawn: blue for 20 pixels, green for 40.
    image.addPixmap(solidPixmap({20, 20}, Qt::blue));
    image.addPixmap(solidPixmap({40, 40}, Qt::green));
    platform::ImageView view;
    view.setFixedSize(20, 20);
    view.setImage(image);

    EXPECT_EQ(pixelAt(view.grab(), {10, 10}), QColor(Qt::blue));
    QPixmap dense(40, 40);
    // At ratio 2 the 40 pixels cover the view's 20, so the view needs a picture of 40 pixels to be
    // drawn sharp. The ratio has to be set before render(), which scales by it.
    dense.setDevicePixelRatio(2);
    // White first, so that the pixel can be green only if the view drew it.
    dense.fill(Qt::white);
    view.render(&dense);
    // In the pixmap's own pixels, (20, 20) is the view's (10, 10), the same spot as above.
    EXPECT_EQ(pixelAt(dense, {20, 20}), QColor(Qt::green));
}

TEST(ImageView, SizeHintIsTheFixedSizeElseTheImages)
{
    QIcon twoSizes;
    twoSizes.addPixmap(solidPixmap({16, 16}, Qt::red));
    twoSizes.addPixmap(solidPixmap({32, 32}, Qt::red));
    struct Case {
        const char* name;
        QIcon image;
        // A default QSize is invalid, which stands here for no fixed size.
        QSize fixedSize;
        QSize expected;
    };
    const Case cases[] = {
        {"the image's size", solidIcon({10, 20}, Qt::red), {}, {10, 20}},
        {"the largest of its sizes", twoSizes, {}, {32, 32}},
        {"a fixed size wins", solidIcon({10, 20}, Qt::red), {30, 30}, {30, 30}},
        {"a fixed size without an image", QIcon(), {24, 12}, {24, 12}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        platform::ImageView view;
        if (test.fixedSize.isValid())
            view.setFixedSize(test.fixedSize);
        // Set after the fixed size, so an image that came later and replaced the hint would be
        // noticed.
        view.setImage(test.image);
        EXPECT_EQ(view.sizeHint(), test.expected);
    }
}

} // namespace
