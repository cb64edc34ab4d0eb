#pragma once

#include "bookmarkimport/bookmarktree.h"

#include <QByteArray>

namespace bookmarkimport {

// The bookmarks HTML file browsers export and import: <DL> lists of <DT>
// entries, an <H3> heading each folder and the <DL> that follows it, <A>
// the bookmarks. Read as forgivingly as browsers read it, in one pass that
// keeps no tree of open tags (exports leave every <DT> open); tags left open
// are told in one message (the file may be cut off) and what could be read
// is kept. `path` names the file in the messages.
ImportResult readNetscapeHtml(const QByteArray& bytes, const QString& path);

} // namespace bookmarkimport
