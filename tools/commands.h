#pragma once

namespace rssctl {

struct Invocation;

// Each runs one command and answers the exit status. Input is checked
// before the store is opened, so a bad command line never touches it.
int runAdd(const Invocation& invocation);
int runRemove(const Invocation& invocation);
int runImport(const Invocation& invocation);
int runExport(const Invocation& invocation);
int runList(const Invocation& invocation);
int runArticles(const Invocation& invocation);
int runRead(const Invocation& invocation);
int runUnread(const Invocation& invocation);
int runShow(const Invocation& invocation);
int runOpen(const Invocation& invocation);
int runRefresh(const Invocation& invocation);
int runSchedule(const Invocation& invocation);
// list, or with the hidden --addresses the bare addresses for completions.
int runListing(const Invocation& invocation);

} // namespace rssctl
