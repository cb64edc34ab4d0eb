/*
 * Moves subscriptions between an OPML file and the feed store, in both directions. An import
 * parses the file before it opens the store, sorts the entries into a plan, subscribes the new
 * ones and keeps them with one save at the end. An export lists the stored feeds, builds the whole
 * document in memory and then writes it out. Errors come back as text for the caller to show.
 */
#include "host/opmltransfer.h"

#include "feedstore/rsspersistentstack.h"
#include "subscriptions/opml.h"
#include "subscriptions/openedstore.h"
#include "subscriptions/subscribing.h"
#include "utility/addressdisplay.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <chrono>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OPMLTransfer", text);
}

QString reason(subscriptions::ImportEntry::Verdict verdict)
{
    switch (verdict) {
    case subscriptions::ImportEntry::Verdict::AlreadySubscribed: return tr("already subscribed");
    case subscriptions::ImportEntry::Verdict::Repeated: return tr("listed before in the file");
    case subscriptions::ImportEntry::Verdict::NotAnAddress: return tr("not an http or https address");
    // New needs no reason and ends at the empty string; the import asks only about the other
    // verdicts.
    case subscriptions::ImportEntry::Verdict::New: break;
    }
    return {};
}

} // namespace

ImportOutcome importSubscriptions(const QString& path)
{
    ImportOutcome outcome;
    std::string error;
    const auto feeds = subscriptions::feedsFromOPMLFile(path.toStdString(), error);
    if (!feeds) {
        outcome.error = QString::fromStdString(error);
        return outcome;
    }
    platform::Error storeError;
    const auto store = subscriptions::OpenedStore::open(RSSPersistentStack::storePath(), storeError);
    if (!store) {
        outcome.error = QString::fromStdString(storeError.description);
        return outcome;
    }
    const std::vector<subscriptions::ImportEntry> plan = subscriptions::importPlan(store->context(), *feeds);
    for (const subscriptions::ImportEntry& entry : plan) {
        if (entry.verdict != subscriptions::ImportEntry::Verdict::New)
            outcome.skipped.append(QStringLiteral("%1 — %2").arg(
                QString::fromStdString(addressForDisplay(entry.feed.xmlUrl)), reason(entry.verdict)));
    }
    outcome.subscribed = subscriptions::subscribeNew(store->context(), plan);
    // A failed save takes back the count and the skipped lines, so an outcome with an error
    // reports no partial import: 3 subscribed and 2 skipped become 0 and none.
    if (!store->save(storeError)) {
        outcome.error = QString::fromStdString(storeError.description);
        outcome.subscribed = 0;
        outcome.skipped.clear();
    }
    return outcome;
}

long long exportSubscriptions(const QString& path, QString& error)
{
    platform::Error storeError;
    const auto store = subscriptions::OpenedStore::open(RSSPersistentStack::storePath(), storeError);
    if (!store) {
        error = QString::fromStdString(storeError.description);
        return -1;
    }
    const std::vector<subscriptions::OPMLFeed> feeds = subscriptions::subscribedFeeds(store->context());
    // Rounded down to whole seconds before the cast to Date's unit: 12:00:07.9 is written as
    // 12:00:07.
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const std::string document =
        subscriptions::opmlDocument(feeds, std::chrono::time_point_cast<Date::duration>(now));
    // QSaveFile collects the bytes apart from the target, and commit() puts them in its place. A
    // short write returns before commit(), so the old file stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(document.data(), static_cast<qint64>(document.size())) != static_cast<qint64>(document.size()) ||
        !file.commit()) {
        error = tr("Could not write %1: %2").arg(path, file.errorString());
        return -1;
    }
    return static_cast<long long>(feeds.size());
}
