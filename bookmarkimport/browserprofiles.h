#pragma once

#include "bookmarkimport/bookmarkformat.h"

#include <QString>

#include <vector>

namespace bookmarkimport {

// One browser profile's bookmarks file, found in the person's home.
struct BrowserBookmarks {
    // For people: "Firefox", "Chromium (Work)", …
    QString browser;
    QString path;
    BookmarkFormat format;
    // The profile the browser starts with (else its first): the one a
    // person most likely means.
    bool isDefault = false;
};

// The bookmark files of the browsers installed in the usual ways: Firefox
// family profiles by their profiles.ini (places.sqlite), Chromium family
// profiles ("Bookmarks"), the default profile of each browser first. Only
// regular files that exist, each once however many profiles or links lead
// to it; nothing is opened but the browsers' profile lists, and those only
// when they are regular files of a bounded size.
std::vector<BrowserBookmarks> findBrowserBookmarks();
// The same under `home`, with `configHome` for ~/.config.
std::vector<BrowserBookmarks> findBrowserBookmarks(const QString& home, const QString& configHome);

// The browser a bookmarks file belongs to, by the folder it is in ("Firefox",
// "Google Chrome", …); else the file's own name.
QString browserNameForPath(const QString& path);

} // namespace bookmarkimport
