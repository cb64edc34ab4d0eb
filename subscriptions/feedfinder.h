#pragma once

#include "subscriptions/feeddiscovery.h"

#include "platform/net/download.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace subscriptions {

// What was found at an address.
struct Finding {
    // The address asked for.
    std::string address;
    // Unset when the document could not be had; `error` says why then, in
    // one sentence naming the address.
    std::optional<Discovery> discovery;
    std::string error;
};

// Fetches one address at a time into a folder and looks at what came: a
// feed, or a web page with the feeds it announces. Nothing blocks: the
// answer comes from the event loop, never from inside find.
class FeedFinder final : private platform::DownloadDelegate {
public:
    using Answer = std::function<void(const Finding&)>;

    // `folder` holds each copy while it is read; it must outlive the finder.
    explicit FeedFinder(std::string folder);
    // A fetch under way is cancelled without an answer.
    ~FeedFinder() override;
    FeedFinder(const FeedFinder&) = delete;
    FeedFinder& operator=(const FeedFinder&) = delete;

    // Starts looking at the address, cancelling an earlier look that has not
    // answered yet. The answer may start another look, but must not destroy
    // the finder (deleteLater does).
    void find(const std::string& address, Answer done);
    void cancel();
    bool isFinding() const { return static_cast<bool>(_answer); }

private:
    void downloadDecideDestinationWithSuggestedFilename(platform::Download& download, const std::string&) override;
    void downloadDidFinish(platform::Download& download) override;
    void downloadDidFailWithError(platform::Download& download, const platform::Error& error) override;
    void answer(Finding finding);

    const std::string _folder;
    std::string _address;
    std::unique_ptr<platform::Download> _download;
    Answer _answer;
    // Which look a queued answer belongs to: a cancelled one says nothing.
    unsigned _look = 0;
    // Calls queued for a later turn of the loop go with the finder.
    QObject _queue;
};

} // namespace subscriptions
