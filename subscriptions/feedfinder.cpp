#include "feedfinder.h"

#include "subscriptions/feedaddress.h"

#include <QTimer>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace subscriptions {

namespace {

// A downloaded copy is read once, then removed.
struct RemovedFile {
    std::string path;
    ~RemovedFile()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

} // namespace

FeedFinder::FeedFinder(std::string folder)
    : _folder(std::move(folder))
{
}

FeedFinder::~FeedFinder()
{
    cancel();
}

void FeedFinder::find(const std::string& address, Answer done)
{
    cancel();
    _address = address;
    _answer = std::move(done);
    _download = platform::Download::start(address, *this);
    if (!_download) {
        // Told on a later turn, as a download's end would be.
        QTimer::singleShot(0, &_queue, [this, address, look = _look] {
            if (look == _look)
                answer({address, std::nullopt, "not an http or https address: \"" + addressForDisplay(address) + "\""});
        });
    }
}

void FeedFinder::cancel()
{
    // Destroying the download cancels it; what it wrote so far goes too.
    if (_download) {
        const RemovedFile copy{_download->destination()};
        _download.reset();
    }
    _answer = nullptr;
    ++_look;
}

void FeedFinder::downloadDecideDestinationWithSuggestedFilename(platform::Download& download, const std::string&)
{
    download.setDestinationAllowOverwrite(_folder + "/" + std::to_string(download.identity()), false);
}

void FeedFinder::downloadDidFinish(platform::Download& download)
{
    const RemovedFile copy{download.destination()};
    // Relative links of a page resolve against where the redirects ended.
    const std::string finalAddress = download.effectiveURL();
    std::ifstream file(copy.path, std::ios::binary);
    std::string document{std::istreambuf_iterator<char>(file), {}};
    if (!file.is_open() || file.bad()) {
        answer({_address, std::nullopt, "cannot read the copy of " + addressForDisplay(_address) + " in " + _folder});
        return;
    }
    answer({_address, discoverFeeds(document, finalAddress), {}});
}

void FeedFinder::downloadDidFailWithError(platform::Download& download, const platform::Error& error)
{
    const RemovedFile copy{download.destination()};
    answer({_address, std::nullopt, error.description});
}

void FeedFinder::answer(Finding finding)
{
    // The download is done with; it goes once its callback has returned.
    if (_download)
        QTimer::singleShot(0, &_queue, [ended = std::shared_ptr<platform::Download>(std::move(_download))] {});
    Answer answer = std::move(_answer);
    _answer = nullptr;
    ++_look;
    if (answer)
        answer(finding);
}

} // namespace subscriptions
