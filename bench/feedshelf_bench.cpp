// How long a person waits in the feed shelf of a large store: 2000 feeds of
// 50 articles (100000, unread), beside an empty store. Each figure is taken
// in a fresh process, since a process opens its store once: the shelf's
// first frame (All Unread shown, as at a first start), a feed selected,
// "All Unread" filled again, and Mark All as Read of every feed.
//   feedshelf_bench SHELF_BUNDLE
// Prints the best of three runs of each, in milliseconds. Given the host
// too, it prints the host's peak memory over each store: a screenshot run,
// which opens the store and draws the window once.
//   feedshelf_bench SHELF_BUNDLE [SHELFHOST]
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/rsspersistentstack.h"
#include "platform/ui/bundle.h"
#include "shelf/tnshelf.h"
#include "shelf/tnshelfplugin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPluginLoader>
#include <QProcess>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

constexpr int feedCount = 2000;
constexpr int articlesPerFeed = 50;

// The article shape of store_bench: a title, a link, a 600-byte body and an author.
void fillStore(const std::string& dataHome, int feeds)
{
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    const std::string body(600, 'x');
    for (int f = 0; f < feeds; ++f) {
        RSSFeed* feed = context.insertNewFeed();
        const std::string site = "https://site" + std::to_string(f) + ".example.org";
        feed->setFeedURL(site + "/feed.xml");
        feed->setTitle((f % 3 ? "News from site " : "notes of site ") + std::to_string(f));
        feed->setLink(site + "/");
        for (int a = 0; a < articlesPerFeed; ++a) {
            const std::string key = std::to_string(f) + "-" + std::to_string(a);
            RSSItem* item = context.insertNewItem();
            item->setTitle("Article " + key + " about something newsworthy");
            item->setLink(site + "/2026/12/article-" + key + ".html");
            item->setDate(Date(std::chrono::microseconds(1'765'000'000'000'000 + (a * feeds + f) * 1'000'000LL)));
            item->setContent("<p>" + body + key + "</p>");
            item->setAuthor("Reporter " + std::to_string(a % 17));
            feed->items().add(item);
        }
        feed->setNumberOfUnreadArticles(articlesPerFeed);
    }
    if (!stack.save()) {
        std::fprintf(stderr, "feedshelf_bench: cannot fill the store in %s\n", dataHome.c_str());
        std::exit(1);
    }
}

double since(QElapsedTimer& clock)
{
    const double milliseconds = clock.nsecsElapsed() / 1e6;
    clock.restart();
    return milliseconds;
}

// One run in this process: prints the four figures on one line.
int measure(const QString& bundlePath)
{
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<platform::Bundle> bundle = platform::Bundle::bundleWithPath(bundlePath);
    QPluginLoader loader(bundle ? bundle->executablePath() : QString());
    auto* plugin = qobject_cast<TNShelfPlugin*>(loader.instance());
    if (!plugin) {
        std::fprintf(stderr, "feedshelf_bench: no feed shelf in %s\n", bundlePath.toLocal8Bit().constData());
        return 1;
    }
    std::unique_ptr<TNShelf> shelf(plugin->createShelf(bundle->infoDictionary().value("NSPrincipalClass").toString()));
    shelf->initWithBundle(std::move(bundle));
    shelf->loadMainNib();
    shelf->didLoad();
    std::unique_ptr<QWidget> view(shelf->mainView());
    view->resize(420, 900);
    view->show();
    view->grab();
    std::array<double, 4> times {};
    times[0] = since(clock);

    // The first start shows All Unread; it is timed again coming from a feed.
    auto* feeds = view->findChild<QTreeView*>(QStringLiteral("_feedView"));
    auto* button = view->findChild<QPushButton*>(QStringLiteral("_markAllReadButton"));
    if (feeds->model()->rowCount() > 1) {
        feeds->setCurrentIndex(feeds->model()->index(feeds->model()->rowCount() / 2, 0));
        view->grab();
        times[2] = since(clock);
    }

    feeds->setCurrentIndex(feeds->model()->index(0, 0));
    view->grab();
    times[1] = since(clock);

    clock.restart();
    button->click();
    view->grab();
    times[3] = since(clock);
    std::printf("%f %f %f %f\n", times[0], times[1], times[2], times[3]);
    view.reset();
    return 0;
}

// A fresh data home holding a copy of the store, and no settings.
std::string freshDataHome(const std::string& store, const std::string& work)
{
    const std::string dataHome = work + "/run";
    std::filesystem::remove_all(dataHome);
    std::filesystem::remove_all(work + "/config");
    std::filesystem::create_directories(dataHome + "/Corvane");
    std::filesystem::copy_file(store, dataHome + "/Corvane/RSS.sql");
    return dataHome;
}

// The host's peak resident memory in MiB over a copy of the store, or -1.
double hostPeakMemory(const char* host, const std::string& store, const std::string& work)
{
    const std::string dataHome = freshDataHome(store, work);
    const std::string config = work + "/config";
    const std::string shot = work + "/window.png";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // Off the person's session: a running window there would be raised instead.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const char* arguments[] = {host, "--no-browser", "--shelf", "Feeds", "--screenshot", shot.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, host, nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0)
        return -1;
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss / 1024.0;
}

// The best of three fresh runs over a copy of the store.
std::array<double, 4> bestOf(const char* program, const QString& bundle, const std::string& store,
                             const std::string& work)
{
    std::array<double, 4> best {1e9, 1e9, 1e9, 1e9};
    for (int run = 0; run < 3; ++run) {
        // Nothing kept from the run before: no feed chosen, no split.
        const std::string dataHome = freshDataHome(store, work);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(dataHome));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(work + "/config"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(program), {QStringLiteral("--run"), bundle});
        if (!child.waitForFinished(600'000) || child.exitCode() != 0) {
            std::fprintf(stderr, "feedshelf_bench: a run failed\n");
            std::exit(1);
        }
        const QStringList figures = QString::fromLocal8Bit(child.readAllStandardOutput()).split(' ');
        for (int i = 0; i < 4 && i < figures.size(); ++i)
            best[i] = std::min(best[i], figures[i].toDouble());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::string(argv[1]) == "--run") {
        QApplication application(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("Corvane"));
        QApplication::setApplicationName(QStringLiteral("feedshelf-bench"));
        return measure(QString::fromLocal8Bit(argv[2]));
    }
    // The large store alone, kept for a profiler's runs of --run.
    if (argc == 3 && std::string(argv[1]) == "--fill") {
        fillStore(argv[2], feedCount);
        return 0;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: feedshelf_bench SHELF_BUNDLE [SHELFHOST] | --fill DATA_HOME | --run SHELF_BUNDLE\n");
        return 2;
    }
    const std::string work =
        (std::filesystem::temp_directory_path() / ("corvane-feedshelf-bench-" + std::to_string(getpid()))).string();
    fillStore(work + "/empty", 0);
    // Filled by a child: the host's peak memory is measured from this
    // process, which a child starts out as.
    QProcess filler;
    filler.setProcessChannelMode(QProcess::ForwardedChannels);
    filler.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--fill"), QString::fromStdString(work + "/full")});
    if (!filler.waitForFinished(600'000) || filler.exitCode() != 0) {
        std::fprintf(stderr, "feedshelf_bench: cannot fill the store\n");
        return 1;
    }
    const QString bundle = QString::fromLocal8Bit(argv[1]);
    const auto empty = bestOf(argv[0], bundle, work + "/empty/Corvane/RSS.sql", work);
    const auto full = bestOf(argv[0], bundle, work + "/full/Corvane/RSS.sql", work);
    double hostMemory[2] = {-1, -1};
    if (argc == 3) {
        hostMemory[0] = hostPeakMemory(argv[2], work + "/empty/Corvane/RSS.sql", work);
        hostMemory[1] = hostPeakMemory(argv[2], work + "/full/Corvane/RSS.sql", work);
    }
    std::filesystem::remove_all(work);

    std::printf("%-24s %10s %18s %8s\n", "", "empty", "2000 feeds/100000", "goal");
    const char* names[] = {"first frame", "All Unread filled", "select a feed", "Mark All as Read"};
    const char* goals[] = {"500 ms", "300 ms", "50 ms", "500 ms"};
    for (int i = 0; i < 4; ++i) {
        if (i == 2)
            std::printf("%-24s %10s %15.0f ms %8s\n", names[i], "-", full[i], goals[i]);
        else
            std::printf("%-24s %7.0f ms %15.0f ms %8s\n", names[i], empty[i], full[i], goals[i]);
    }
    if (argc == 3) {
        if (hostMemory[0] < 0 || hostMemory[1] < 0) {
            std::fprintf(stderr, "feedshelf_bench: the host could not draw its window\n");
            return 1;
        }
        std::printf("%-24s %6.0f MiB %14.0f MiB %8s\n", "host peak memory", hostMemory[0], hostMemory[1], "150 MiB");
    }
    return 0;
}
