// How long a person waits for a large bookmarks file: shelfhost's window with
// the bookmark shelf of the build tree, from reading the XBEL file to the
// shelf drawn; then a search typed into it, and every folder opened.
//   bookmarkshelf_bench BOOKMARKS.xbel SHELF_BUNDLE
// Prints the best of five runs of each, in milliseconds.
#include "host/hostwindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

namespace {

struct Times {
    double open = 0;
    double search = 0;
    double expand = 0;
};

Times once(const QString& bookmarks, const QString& bundle)
{
    Times times;
    QElapsedTimer clock;
    clock.start();
    HostOptions options;
    options.bookmarksPath = bookmarks;
    options.opensBrowser = false;
    HostWindow window(options);
    window.loadShelves({bundle});
    window.resize(1100, 700);
    window.show();
    window.grab();
    times.open = clock.nsecsElapsed() / 1e6;

    auto* search = window.findChild<QLineEdit*>(QStringLiteral("_searchField"));
    auto* outline = window.findChild<QTreeView*>(QStringLiteral("_outlineView"));
    if (!search || !outline) {
        std::fprintf(stderr, "bookmarkshelf_bench: the bookmark shelf did not load from %s\n",
                     bundle.toLocal8Bit().constData());
        std::exit(1);
    }
    clock.restart();
    search->setText(QStringLiteral("example.org/7"));
    window.grab();
    times.search = clock.nsecsElapsed() / 1e6;
    search->clear();

    clock.restart();
    outline->expandAll();
    window.grab();
    times.expand = clock.nsecsElapsed() / 1e6;
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bookmarkshelf_bench BOOKMARKS.xbel SHELF_BUNDLE\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationName(QStringLiteral("bookmarkshelf-bench"));
    Times best{1e9, 1e9, 1e9};
    for (int run = 0; run < 5; ++run) {
        const Times times = once(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
        best.open = std::min(best.open, times.open);
        best.search = std::min(best.search, times.search);
        best.expand = std::min(best.expand, times.expand);
    }
    std::printf("open the window with the file: %.0f ms (goal: under 500 ms)\n", best.open);
    std::printf("search as one types:            %.0f ms\n", best.search);
    std::printf("open every folder:              %.0f ms\n", best.expand);
    return 0;
}
