#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>

// Importing and exporting the subscriptions as OPML files, for the
// window's File menu; rssctl import and export read and write the same.

// What an import did. `error` is set when nothing could be imported at all
// (a file that cannot be read or is no OPML, a store that cannot be used).
struct ImportOutcome {
    QString error;
    std::size_t subscribed = 0;
    // One line per entry left out, with the reason: "ftp://x.example/ — not
    // an http or https address".
    QStringList skipped;
};

// Subscribes the good entries of the file; nothing is fetched.
ImportOutcome importSubscriptions(const QString& path);

// Writes every subscription to the file, replacing it whole or not at all.
// Answers the number of feeds written, or -1 with `error` set.
long long exportSubscriptions(const QString& path, QString& error);
