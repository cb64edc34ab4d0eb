/*
 * Tests requests that carry an entity tag or a modification date, and what a Download reports
 * about its response: validators, retry delay, permanent location and digest. Each test runs a
 * table of cases whose paths tell the loopback server which redirects, headers, status or encoding
 * to put around a stock document. The fixture's download() runs the loop until the end event, then
 * the recorded events and the getters are compared with the table. Events of earlier cases stay in
 * the recorder, so a case reads the last event or filters by its own identity.
 */
#include "downloadfixture.h"

#include <QCryptographicHash>

#include <ctime>
#include <map>
#include <optional>

namespace {

using namespace downloadtest;
using platform::DownloadRequest;
using ConditionalDownloadTest = DownloadTest;

// For a path segment: the server decodes it again.
std::string percentEncoded(const std::string& text)
{
    std::string encoded;
    for (const unsigned char c : text) {
        // The percent sign is encoded too, or a value that holds one would decode to something
        // else. Since c is unsigned, bytes from 0x80 up pass the last test and both digit indexes
        // stay within 0 to 15: a quote, 0x22, becomes %22.
        if (c == ' ' || c == '"' || c == '%' || c < 0x20 || c >= 0x7f) {
            static constexpr char digits[] = "0123456789ABCDEF";
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 15];
        } else {
            encoded += static_cast<char>(c);
        }
    }
    return encoded;
}

// The length counts both quotes, so quoted(1025) holds 1023 letters. It has to be at least 2,
// because length - 2 is unsigned and would wrap.
std::string quoted(size_t length)
{
    return '"' + std::string(length - 2, 'a') + '"';
}

// A plain first download supplies the validators this server really gives; the table then sends
// them back, alone, together or replaced.
TEST_F(ConditionalDownloadTest, AnUnchangedDocumentIsNeitherAskedForNorWritten)
{
    const std::unique_ptr<Download> first = download(url("/validators/feed.xml"));
    ASSERT_TRUE(first);
    ASSERT_EQ(recorder.events.back().kind, Event::Finish) << recorder.events.back().text;
    const std::optional<std::string> tag = first->entityTag();
    const std::optional<std::string> date = first->lastModified();
    ASSERT_TRUE(tag && date);

    struct Case {
        const char* name;
        DownloadRequest request;
        bool unchanged;
        std::string path = "/validators/feed.xml";
    };
    // A tag outweighs the date: with another tag, the matching date brings no 304. The 1025 byte
    // tag is one byte too long to be sent, so that request goes out without a condition and gets
    // the whole document.
    const Case cases[] = {
        {"the tag", {tag, std::nullopt}, true},
        {"the date", {std::nullopt, date}, true},
        {"both", {tag, date}, true},
        {"the tag, after a redirect, gzip", {tag, std::nullopt}, true, "/redirect/1/validators/gzip/feed.xml"},
        {"another tag, the same date", {"\"other\"", date}, false},
        {"an earlier date", {std::nullopt, "Sat, 01 Jan 2000 00:00:00 GMT"}, false},
        {"a tag not fit to send", {quoted(1025), std::nullopt}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count of 304 answers is compared with 1 or 0 for this case alone, so it has to start
        // afresh.
        server.reset();
        const std::unique_ptr<Download> download = this->download(url(c.path), c.request);
        ASSERT_TRUE(download);
        const std::vector<Event> events = recorder.eventsOf(download->identity());
        const std::string destination = recorder.defaultDestination(*download);
        EXPECT_EQ(server.statistics().notModified, c.unchanged ? 1u : 0u);
        if (c.unchanged) {
            // No Decide comes before Unchanged: the download ends without asking for a
            // destination.
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, Event::Unchanged);
            EXPECT_EQ(download->httpStatus(), 304);
            EXPECT_FALSE(exists(destination));
            EXPECT_TRUE(download->destination().empty());
            EXPECT_TRUE(download->bodyDigest().empty());
            EXPECT_TRUE(download->failureReason().empty());
            EXPECT_EQ(download->entityTag(), tag);
        } else {
            ASSERT_EQ(events.size(), 2u);
            ASSERT_EQ(events[1].kind, Event::Finish) << events[1].text;
            EXPECT_EQ(download->httpStatus(), 200);
            EXPECT_EQ(readFile(destination), sampleFeed());
        }
    }

    // A delegate that does not take unchanged documents sees a failure.
    recorder.takesUnchanged = false;
    // The recorder now hands the call to the base class and notes nothing itself, so the only
    // event is the failure that comes back through downloadDidFailWithError.
    const std::unique_ptr<Download> download = this->download(url("/validators/feed.xml"), {tag, std::nullopt});
    ASSERT_TRUE(download);
    const std::vector<Event> events = recorder.eventsOf(download->identity());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Event::Fail);
    EXPECT_NE(events[0].text.find("304 Not Modified"), std::string::npos) << events[0].text;
    EXPECT_EQ(download->failureReason(), "304 Not Modified");
    EXPECT_FALSE(exists(recorder.defaultDestination(*download)));
}

// The document at /_headers lists the request headers as the server received them, so the saved
// file shows which validators went out.
TEST_F(ConditionalDownloadTest, SendsOnlyValidatorsThatCannotAddHeaders)
{
    const std::string date = "Sun, 06 Nov 1994 08:49:37 GMT";
    struct Case {
        const char* name;
        DownloadRequest request;
        // Whether each goes out.
        bool tagSent;
        bool dateSent;
    };
    // The limit of 1024 bytes includes the quotes. Each validator is judged by itself: the 1025
    // byte tag is dropped while the date beside it is sent. An unfit value is left out whole, not
    // cut or cleaned.
    const Case cases[] = {
        {"as servers send them", {"W/\"v1\"", date}, true, true},
        {"1024 bytes", {quoted(1024), std::nullopt}, true, false},
        {"1025 bytes", {quoted(1025), date}, false, true},
        {"a line break", {"\"v1\"\r\nX-Injected: yes", date + "\r\nX-Injected: yes"}, false, false},
        {"a bare line feed", {"\"v1\"\nX-Injected: yes", std::nullopt}, false, false},
        {"a tab", {"\"v\t1\"", std::nullopt}, false, false},
        {"beyond ASCII", {"\"caf\xc3\xa9\"", date + "\x7f"}, false, false},
        {"empty", {"", ""}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Download> download = this->download(url("/_headers"), c.request);
        ASSERT_TRUE(download);
        ASSERT_EQ(recorder.events.back().kind, Event::Finish) << recorder.events.back().text;
        const std::string headers = readFile(download->destination());
        EXPECT_EQ(headers.find("If-None-Match: " + c.request.entityTag.value_or("") + "\n") != std::string::npos,
            c.tagSent)
            << headers;
        EXPECT_EQ(headers.find("If-Modified-Since: " + date + "\n") != std::string::npos, c.dateSent) << headers;
        // The bare name catches a header sent with a changed or shortened value, which the
        // searches for the exact line would miss.
        EXPECT_EQ(headers.find("If-None-Match") != std::string::npos, c.tagSent) << headers;
        EXPECT_EQ(headers.find("If-Modified-Since") != std::string::npos, c.dateSent) << headers;
        EXPECT_EQ(headers.find("X-Injected"), std::string::npos) << headers;
    }
}

// A /header/NAME/VALUE prefix adds a header to the response of that hop only, so a case can put a
// validator on a redirect, on the document or on both.
TEST_F(ConditionalDownloadTest, TakesTheValidatorsOfTheFinalResponse)
{
    const std::string date = feedserver::httpDate(784111777);
    const std::string withDate = "/header/Last-Modified/" + percentEncoded(date);
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::string> tag;
        std::optional<std::string> date;
        long status = 200;
    };
    // What a redirect carries is forgotten at the next response. In the case with two tags, %2522
    // is decoded once from the query to %22, then from the path of the new request to a quote.
    // Overlong or unfit values read as absent, while an error page still yields its tag.
    const Case cases[] = {
        {"both", "/header/ETag/%22v1%22" + withDate + "/feed.xml", "\"v1\"", date},
        {"none", "/feed.xml", std::nullopt, std::nullopt},
        {"only on the redirect", "/header/ETag/%22hop%22" + withDate + "/redirect/to?url=/feed.xml", std::nullopt,
            std::nullopt},
        {"on the redirect and after it", "/header/ETag/%22hop%22/redirect/to?url=/header/ETag/%2522final%2522/feed.xml",
            "\"final\"", std::nullopt},
        {"1024 bytes", "/header/ETag/" + percentEncoded(quoted(1024)) + "/feed.xml", quoted(1024), std::nullopt},
        {"1025 bytes", "/header/ETag/" + percentEncoded(quoted(1025)) + "/feed.xml", std::nullopt, std::nullopt},
        {"beyond ASCII", "/header/ETag/%22caf%C3%A9%22" + withDate + "%7F/feed.xml", std::nullopt, std::nullopt},
        {"a control character", "/header/ETag/%22v%011%22/feed.xml", std::nullopt, std::nullopt},
        {"on an error page", "/header/ETag/%22v1%22/status/410/feed.xml", "\"v1\"", std::nullopt, 410},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Download> download = this->download(url(c.path));
        ASSERT_TRUE(download);
        ASSERT_EQ(recorder.events.back().kind, c.status == 200 ? Event::Finish : Event::Fail)
            << recorder.events.back().text;
        EXPECT_EQ(download->httpStatus(), c.status);
        EXPECT_EQ(download->entityTag(), c.tag);
        EXPECT_EQ(download->lastModified(), c.date);
    }
}

// The path names the header's value and the status to answer with. The delay counts only for 429
// and 503 and is held to at most a day.
TEST_F(ConditionalDownloadTest, ReadsRetryAfterOfTooManyRequestsAndUnavailable)
{
    const std::time_t now = std::time(nullptr);
    const auto at = [](std::time_t when) { return percentEncoded(feedserver::httpDate(when)); };
    struct Case {
        const char* name;
        std::string value;
        int status;
        std::optional<std::chrono::seconds> expected;
        // How much less than expected is fine: a date is relative to the
        // moment the answer came.
        std::chrono::seconds slack = 0s;
    };
    // The cap turns 86401 seconds, a number too long for 64 bits and a date 400 days ahead into
    // exactly 24 hours. Zero, a past date, a negative number and text that is not wholly a number
    // give no value, rather than a delay of zero.
    const Case cases[] = {
        {"seconds", "120", 503, 120s},
        {"seconds, too many requests", "120", 429, 120s},
        {"more than a day", "86401", 503, 24h},
        {"more seconds than fit", "99999999999999999999999", 429, 24h},
        {"a date", at(now + 3600), 503, 3600s, 300s},
        {"a date next year", at(now + 400 * 24 * 3600), 429, 24h},
        {"a date past", at(now - 3600), 503, std::nullopt},
        {"zero", "0", 503, std::nullopt},
        {"negative", "-5", 503, std::nullopt},
        {"a word", "soon", 503, std::nullopt},
        {"a number and more", "12abc", 503, std::nullopt},
        {"another error", "120", 500, std::nullopt},
        {"a success", "120", 200, std::nullopt},
    };
    // Read with at(), which throws for a missing key, so a new status in the cases needs an entry
    // here.
    const std::map<int, std::string> reasons = {
        {200, ""},
        {429, "429 Too Many Requests"},
        {500, "500 Internal Server Error"},
        {503, "503 Service Unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Download> download
            = this->download(url("/retry-after/" + c.value + "/" + std::to_string(c.status) + "/feed.xml"));
        ASSERT_TRUE(download);
        EXPECT_EQ(recorder.events.back().kind, c.status == 200 ? Event::Finish : Event::Fail);
        EXPECT_EQ(download->httpStatus(), c.status);
        EXPECT_EQ(download->failureReason(), reasons.at(c.status));
        const std::optional<std::chrono::seconds> found = download->retryAfter();
        // Has to end the test on a mismatch, because *c.expected is read below.
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            // Without slack both bounds meet and the value must be exact. The date an hour ahead
            // may read from 3300 to 3600 seconds.
            EXPECT_LE(*found, *c.expected);
            EXPECT_GE(*found, *c.expected - c.slack);
        }
    }
}

// The location is where the leading run of permanent redirects ended. The first temporary redirect
// closes that run, and permanent ones after it no longer count.
TEST_F(ConditionalDownloadTest, NotesWherePermanentRedirectsLed)
{
    struct Case {
        std::string path;
        std::optional<std::string> location;
        long status = 200;
    };
    // For /permanent/1/redirect/1/permanent/1/feed.xml the first hop leads to
    // /redirect/1/permanent/1/feed.xml. The temporary hop there ends the run, so that address is
    // kept and not /feed.xml. A 404 at the end does not take the location away.
    const Case cases[] = {
        {"/feed.xml", std::nullopt},
        {"/redirect/1/feed.xml", std::nullopt},
        {"/redirect/3/feed.xml", std::nullopt},
        {"/permanent/1/feed.xml", url("/feed.xml")},
        {"/permanent/2/feed.xml", url("/feed.xml")},
        {"/permanent/3/gzip/feed.xml", url("/gzip/feed.xml")},
        {"/permanent/2/redirect/1/feed.xml", url("/redirect/1/feed.xml")},
        {"/redirect/1/permanent/1/feed.xml", std::nullopt},
        {"/permanent/1/redirect/1/permanent/1/feed.xml", url("/redirect/1/permanent/1/feed.xml")},
        {"/permanent/1/missing.xml", url("/missing.xml"), 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::unique_ptr<Download> download = this->download(url(c.path));
        ASSERT_TRUE(download);
        ASSERT_EQ(recorder.events.back().kind, c.status == 200 ? Event::Finish : Event::Fail)
            << recorder.events.back().text;
        EXPECT_EQ(download->httpStatus(), c.status);
        EXPECT_EQ(download->permanentLocation(), c.location);
        if (c.status == 200) {
            EXPECT_EQ(readFile(download->destination()), sampleFeed());
        }
    }
}

// The digest is the SHA-256 in lowercase hex of the saved bytes, thus after gzip has been undone.
TEST_F(ConditionalDownloadTest, DigestsTheDocumentAsWritten)
{
    struct Case {
        std::string path;
        std::string content;
    };
    const Case cases[] = {
        {"/feed.xml", sampleFeed()},
        {"/gzip/feed.xml", sampleFeed()},
        {"/validators/feed.xml", sampleFeed()},
        {"/empty.xml", ""},
        {"/large.xml", largeDocument()},
        {"/redirect/2/gzip/large.xml", largeDocument()},
        {"/gzip/repetitive.xml", repetitiveDocument()},
    };
    // Kept by path to compare cases after the loop. A path named there has to be among the cases,
    // since operator[] gives an empty string for an unknown one.
    std::map<std::string, std::string> digests;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::unique_ptr<Download> download = this->download(url(c.path));
        ASSERT_TRUE(download);
        ASSERT_EQ(recorder.events.back().kind, Event::Finish) << recorder.events.back().text;
        EXPECT_EQ(download->bodyDigest(),
            QCryptographicHash::hash(QByteArrayView(c.content), QCryptographicHash::Sha256).toHex().toStdString());
        digests[c.path] = download->bodyDigest();
    }
    EXPECT_EQ(digests["/feed.xml"], digests["/gzip/feed.xml"]);
    EXPECT_EQ(digests["/large.xml"], digests["/redirect/2/gzip/large.xml"]);
    EXPECT_NE(digests["/feed.xml"], digests["/large.xml"]);
    EXPECT_NE(digests["/feed.xml"], digests["/empty.xml"]);
    // 32 bytes make 64 hex digits. An empty document has a digest too, unlike a 304, which leaves
    // bodyDigest empty.
    EXPECT_EQ(digests["/empty.xml"].size(), 64u);
}

} // namespace
