/*
 * Runs feed refreshes against a host window and checks what is told afterwards: the count of new
 * articles, the words of the desktop notification and whether it was answered. The fixture makes
 * the window first and then two signal spies on its notifier. A test offers the fake service if it
 * wants one, serves and subscribes to feeds, then refreshes through the window or through a
 * separate rssd process; both helpers return once the spy holds one more count. These tests skip
 * without a session bus. The wording is tested apart, from two sets of counts and no window.
 */
#include "hostfeedsfixture.h"

#include "host/articlecounts.h"
#include "host/errordialogs.h"
#include "host/newarticlesnotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>

namespace {

// A desktop's notification service, on the test's own session bus.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        QString application;
        QString summary;
        QString body;
    };
    QList<Shown> shown;

public slots:
    // The D-Bus signature is built from these C++ types, so unused parameters must stay, in this
    // order, for the notifier's call to find the slot.
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expire_timeout)
    {
        Q_UNUSED(replaces_id);
        Q_UNUSED(app_icon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(expire_timeout);
        shown.append({app_name, summary, body});
        // Taken after the append, so the first id is 1; the protocol has no notification 0.
        return static_cast<uint>(shown.size());
    }
};

class NewArticlesTest : public HostFeedsTest {
protected:
    NewArticlesTest()
        : window(makeWindow())
        , counted(&window->newArticlesNotifier(), &NewArticlesNotifier::runCounted)
        , answered(&window->newArticlesNotifier(), &NewArticlesNotifier::notificationAnswered)
    {
    }

    // The bus connection is shared by the whole process, and the test without a service needs the
    // name free again.
    ~NewArticlesTest() override
    {
        if (_registered) {
            QDBusConnection::sessionBus().unregisterObject(NewArticlesNotifier::servicePath);
            QDBusConnection::sessionBus().unregisterService(NewArticlesNotifier::serviceName);
        }
    }

    // The object goes up before the name, so whoever sees the name finds something to call.
    void offerNotifications()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.registerObject(NewArticlesNotifier::servicePath, &service, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(NewArticlesNotifier::serviceName));
        _registered = true;
    }

    // Runs rssd as another program would, and waits until the window has
    // counted the run.
    void refreshElsewhere()
    {
        // Read before the start, so that only a count made from now on ends the wait below.
        const qsizetype runs = counted.size();
        QProcess rssd;
        rssd.setProgram(RSSD_PROGRAM);
        rssd.setProcessChannelMode(QProcess::ForwardedChannels);
        rssd.start();
        ASSERT_TRUE(rssd.waitForStarted());
        // Blocking in waitForFinished() would stop the window, which lives in this thread, from
        // hearing the run.
        ASSERT_TRUE(waitUntil([&] { return rssd.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
        ASSERT_EQ(rssd.exitCode(), 0);
        ASSERT_TRUE(waitUntil([&] { return counted.size() > runs; }));
    }

    // The window's own "Refresh Feeds".
    void refreshHere()
    {
        const qsizetype runs = counted.size();
        window->refreshAction()->trigger();
        ASSERT_TRUE(waitUntil([&] { return counted.size() > runs; }, std::chrono::seconds(60)));
    }

    // Needs a counted run, since last() has no meaning on an empty spy; both refresh helpers see
    // to that.
    qint64 lastCount() const { return counted.last()[0].toLongLong(); }

    // Order matters: the spies need the window when they are made, and the service outlives the
    // window on the way down.
    FakeNotifications service;
    std::unique_ptr<HostWindow> window;
    QSignalSpy counted;
    QSignalSpy answered;

private:
    bool _registered = false;
};

TEST_F(NewArticlesTest, ARunThatBringsArticlesIsToldOnTheDesktopOnce)
{
    if (!window->refreshController().canFollowRuns())
        GTEST_SKIP() << "no session bus";
    offerNotifications();
    serve("ars.xml", rss("Ars", {"a1", "a2", "a3"}));
    serve("lwn.xml", rss("LWN", {"l1"}));
    serve("quiet.xml", rss("Quiet"));
    subscribe({url("ars.xml"), url("lwn.xml"), url("quiet.xml")});

    refreshHere();
    EXPECT_EQ(lastCount(), 4);
    // refreshHere() returns at the count; the service's answer comes later, by the bus.
    ASSERT_TRUE(waitUntil([&] { return answered.size() == 1; }));
    EXPECT_TRUE(answered[0][0].toBool());
    ASSERT_EQ(service.shown.size(), 1);
    EXPECT_EQ(service.shown[0].application, "Corvane Feeds");
    EXPECT_EQ(service.shown[0].summary, "4 new articles");
    EXPECT_EQ(service.shown[0].body, "Ars (3), LWN (1)");

    // Another program's run is heard too.
    serve("lwn.xml", rss("LWN", {"l1", "l2"}));
    // Article l1 is stored already, so only l2 counts, and the summary turns singular.
    refreshElsewhere();
    EXPECT_EQ(lastCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return answered.size() == 2; }));
    ASSERT_EQ(service.shown.size(), 2);
    EXPECT_EQ(service.shown[1].summary, "1 new article");
    EXPECT_EQ(service.shown[1].body, "LWN (1)");

    // Nothing new, nothing shown.
    refreshElsewhere();
    // A run without news is still counted, as 0; it only leads to no notification.
    EXPECT_EQ(lastCount(), 0);
    refreshHere();
    EXPECT_EQ(lastCount(), 0);
    EXPECT_EQ(service.shown.size(), 2);
    EXPECT_EQ(answered.size(), 2);
}

// No notification service on the bus: the refusal is nobody's business.
TEST_F(NewArticlesTest, WithoutANotificationServiceNothingIsSaid)
{
    if (!window->refreshController().canFollowRuns())
        GTEST_SKIP() << "no session bus";
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(NewArticlesNotifier::serviceName));
    serve("ars.xml", rss("Ars", {"a1"}));
    subscribe({url("ars.xml")});
    refreshHere();
    EXPECT_EQ(lastCount(), 1);
    // An answer comes even with no service, and its argument is false.
    ASSERT_TRUE(waitUntil([&] { return answered.size() == 1; }));
    EXPECT_FALSE(answered[0][0].toBool());
    EXPECT_TRUE(window->errorPresenter().presented().isEmpty());
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty()) << window->statusBar()->currentMessage().toStdString();
}

TEST(NewArticlesTextTest, TheFeedsWithTheMostComeFirstAndTheListIsCapped)
{
    const ArticleCounts before{{1, {"One", 10}}, {2, {"Two", 0}}, {3, {"Three", 5}}, {4, {"Gone", 3}}};
    struct Case {
        const char* name;
        ArticleCounts after;
        const char* summary;
        const char* body;
    };
    // In the third case the gains are 12-10=2, 8-0=8 and 7-5=2, together 12. Row 5 was not there
    // before, so its 4 articles do not count, and row 4, now gone, takes nothing away. The renamed
    // feed goes by its new title, and the tie at 2 falls to the names.
    const Case cases[] = {
        {"nothing new", {{1, {"One", 10}}, {2, {"Two", 0}}}, "0 new articles", ""},
        {"one", {{1, {"One", 11}}}, "1 new article", "One (1)"},
        {"by count, then by name",
         {{1, {"One", 12}}, {2, {"Two (renamed)", 8}}, {3, {"Three", 7}}, {5, {"Subscribed meanwhile", 4}}},
         "12 new articles", "Two (renamed) (8), One (2), Three (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NewArticles found = newArticlesBetween(before, c.after);
        EXPECT_EQ(newArticlesSummary(found), c.summary);
        EXPECT_EQ(newArticlesBody(found), c.body);
    }

    ArticleCounts many;
    ArticleCounts grown;
    // Row n gains n articles: 1 to 8 make 36, five feeds are named and three are left over.
    for (std::int64_t row = 1; row <= 8; ++row) {
        many[row] = {QStringLiteral("F%1").arg(row), 0};
        grown[row] = {QStringLiteral("F%1").arg(row), row};
    }
    const NewArticles found = newArticlesBetween(many, grown);
    EXPECT_EQ(newArticlesSummary(found), "36 new articles");
    EXPECT_EQ(newArticlesBody(found), "F8 (8), F7 (7), F6 (6), F5 (5), F4 (4) and 3 more feeds");
}

} // namespace

#include "newarticles_test.moc"
