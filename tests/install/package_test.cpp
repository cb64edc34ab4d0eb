// The Debian package that cpack makes of this build folder's install rules,
// unpacked into a folder of its own and run from there.
#include "install/programrun.h"

#include "support/temporaryfolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

TEST(DebianPackage, UnpackedItHoldsEverythingAndRunsFromWhereItLies)
{
    // Looked up before cpack runs, so a machine without dpkg-deb skips the test without first
    // building a package it could not open.
    const QString dpkgDeb = QStandardPaths::findExecutable("dpkg-deb");
    if (dpkgDeb.isEmpty())
        GTEST_SKIP() << "dpkg-deb is not installed";
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    TemporaryFolder folder;

    // The targets built already are packed as they are.
    const QStringList cpack = {"--config", BUILD_TREE "/CPackConfig.cmake", "-B", qs(folder / "out")};
    // BUILD_TREE is cpack's working folder, while -B sends the package to the temporary folder,
    // where the search below looks for it.
    const ProgramRun pack = runProgram(CPACK_PROGRAM, cpack, system, BUILD_TREE);
    ASSERT_EQ(pack.status, 0) << (pack.out + pack.err).toStdString();
    const QStringList debs = QDir(qs(folder / "out")).entryList({"corvane_*.deb"}, QDir::Files);
    // Has to stop the test: front() below needs an element, and with two packages it would be
    // unclear which one is being tested.
    ASSERT_EQ(debs.size(), 1) << (pack.out + pack.err).toStdString();
    const QString deb = qs(folder / "out/") + debs.front();

    // Asked for two fields, dpkg-deb prints each with its name in front. The newline in the first
    // expectation rules out a longer package name that merely begins with corvane.
    const ProgramRun fields = runProgram(dpkgDeb, {"--field", deb, "Package", "Depends"}, system);
    ASSERT_EQ(fields.status, 0) << fields.err.toStdString();
    EXPECT_TRUE(fields.out.startsWith("Package: corvane\n")) << fields.out.toStdString();
    // Found by dpkg-shlibdeps in the programs and plug-ins, and the Qt
    // plug-ins it cannot see.
    for (const char* library : {"libqt6core6", "libqt6widgets6", "libqt6dbus6", "libcurl4", "libsqlite3-0", "libxml2",
                                "libqt6svg6", "qt6-qpa-plugins"})
        EXPECT_TRUE(fields.out.contains(library)) << library << " in " << fields.out.toStdString();

    const std::string root = folder / "root";
    // Option -x only unpacks the files. Nothing is installed, so no dependency is checked and no
    // root rights are needed.
    ASSERT_EQ(runProgram(dpkgDeb, {"-x", deb, qs(root)}, system).status, 0);
    for (const char* path : {
             "usr/bin/rssd",
             "usr/bin/rssctl",
             "usr/bin/shelfhost",
             "usr/lib/corvane/libcorvane-sharedconstants.so.0",
             "usr/lib/corvane/shelves/RSSShelf.shelf/Info.json",
             "usr/lib/corvane/shelves/BookmarkShelf.shelf/Info.json",
             "usr/share/corvane/bookmarks.xbel",
             "usr/share/applications/org.corvane.ShelfHost.desktop",
             "usr/share/icons/hicolor/scalable/apps/org.corvane.ShelfHost.svg",
             "usr/share/metainfo/org.corvane.ShelfHost.metainfo.xml",
             "usr/share/doc/corvane/copyright",
         }) {
        EXPECT_TRUE(std::filesystem::exists(root + "/" + path)) << path;
    }
    // Debian's machine-readable form, naming the project and its terms.
    QFile copyright(qs(root + "/usr/share/doc/corvane/copyright"));
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    const QString terms = QString::fromUtf8(copyright.readAll());
    EXPECT_TRUE(terms.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        << terms.toStdString();
    for (const char* field : {"\nUpstream-Name: Corvane\n", "\nFiles: *\nCopyright: ", "\nLicense: "})
        EXPECT_TRUE(terms.contains(field)) << field;

    // No library path: each program finds Corvane's own library through its
    // RUNPATH, relative to where it lies.
    TemporaryFolder home;
    // One home serves all the runs below, and it lies outside root, so the programs' own files and
    // the person's stay apart.
    const QProcessEnvironment person = freshPersonEnvironment(home);
    for (const char* program : {"rssd", "rssctl", "shelfhost"}) {
        const ProgramRun version = runProgram(qs(root + "/usr/bin/" + program), {"--version"}, person);
        EXPECT_EQ(version.status, 0) << program << ": " << version.err.toStdString();
        EXPECT_EQ(version.out, versionLine(program)) << program;
    }
    // No bookmarks file and no shelf path are given, so the program has to find both from its
    // place under root.
    const ProgramRun shown = runProgram(qs(root + "/usr/bin/shelfhost"),
                                        {"--screenshot", qs(home / "window.png"), "--shelf", "Bookmarks"}, person);
    EXPECT_EQ(shown.status, 0) << shown.err.toStdString();
    EXPECT_FALSE(shown.err.contains("skipping")) << shown.err.toStdString();
}

} // namespace
