// OPML import and export, and the addresses normalised as they are
// subscribed, by rssctl and by the subscribing code the window shares.
#include "rssctlfixture.h"

#include "subscriptions/feedaddress.h"
#include "subscriptions/opml.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

TEST(NormalizedFeedAddress, LowersSchemeAndHostAndDropsTheDefaultPortOnly)
{
    const struct {
        const char* written;
        const char* normalized;
    } cases[] = {
        {"HTTP://Example.COM:80/feed", "http://example.com/feed"},
        {"https://Example.com:443/Feed?Q=A#Top", "https://example.com/Feed?Q=A#Top"},
        {"http://example.com:443/", "http://example.com:443/"},
        {"https://example.com:80/", "https://example.com:80/"},
        {"HTTPS://Ann:PassWord@Host.Example:8443/a", "https://Ann:PassWord@host.example:8443/a"},
        {"http://[2001:DB8::1]:80/x", "http://[2001:db8::1]/x"},
        {"http://EXAMPLE.com", "http://example.com"},
        {"http://example.com/path:80", "http://example.com/path:80"},
        {"ftp://Example.COM:80/", "ftp://Example.COM:80/"},
        {"not an address", "not an address"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(subscriptions::normalizedFeedAddress(c.written), c.normalized) << c.written;
        // Checked where it comes in, an address keeps both spellings.
        if (const auto checked = subscriptions::FeedAddress::from(c.written)) {
            EXPECT_EQ(checked->written(), c.written);
            EXPECT_EQ(checked->normalized(), c.normalized);
        }
    }
    EXPECT_FALSE(subscriptions::FeedAddress::from("ftp://Example.COM:80/"));
    EXPECT_FALSE(subscriptions::FeedAddress::from("not an address"));
}

TEST_F(RssctlTest, AnAddressIsSubscribedOnceWhateverItsSpelling)
{
    const Outcome add = rssctl({"add", "--no-fetch", "HTTP://Example.COM:80/Feed"});
    EXPECT_EQ(add.status, 0);
    EXPECT_EQ(add.out, "subscribed to http://example.com/Feed\n");
    EXPECT_EQ(storedAddresses(), std::vector<std::string>{"http://example.com/Feed"});

    const Outcome again = rssctl({"add", "--no-fetch", "http://EXAMPLE.com/Feed"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "rssctl: already subscribed, skipped: http://EXAMPLE.com/Feed\n");
    // The path keeps its case: another one is another feed.
    EXPECT_EQ(rssctl({"add", "--no-fetch", "http://example.com/feed"}).status, 0);
    EXPECT_EQ(storedAddresses(), (std::vector<std::string>{"http://example.com/Feed", "http://example.com/feed"}));
    EXPECT_EQ(rssctl({"articles", "HTTP://EXAMPLE.COM:80/Feed"}).status, 0);
}

TEST_F(RssctlTest, ImportTakesTheGoodEntriesAndNamesEachSkippedOne)
{
    ASSERT_EQ(rssctl({"add", "--no-fetch", "https://old.example/feed"}).status, 0);
    const std::string file = scratch / "mixed.opml";
    writeFile(file, "<opml version='2.0'><body>"
                    "<outline text='Fine' xmlUrl='https://fine.example/'/>"
                    "<outline text='Folder'><outline xmlUrl='javascript:alert(1)'/>"
                    "<outline title='Old' xmlUrl='HTTPS://OLD.example/feed'/></outline>"
                    "<outline text='Again' xmlUrl='https://fine.example:443/'/>"
                    "<outline text='Empty folder'/>"
                    "</body></opml>");
    const Outcome run = rssctl({"import", file});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "imported 1 feed, skipped 3\n");
    EXPECT_EQ(run.err, "rssctl: skipped: javascript:alert(1): not an http or https address\n"
                       "rssctl: skipped: HTTPS://OLD.example/feed: already subscribed\n"
                       "rssctl: skipped: https://fine.example:443/: already subscribed\n");
    EXPECT_EQ(storedAddresses(), (std::vector<std::string>{"https://fine.example/", "https://old.example/feed"}));

    // Nothing but bad entries is a failure, though the file could be read.
    const Outcome bad = rssctl({"import", "-"}, {}, "<opml version='2.0'><body><outline xmlUrl='file:///etc/passwd'/>"
                                                    "</body></opml>");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "rssctl: skipped: file:///etc/passwd: not an http or https address\n");
}

TEST_F(RssctlTest, AFileThatCannotBeReadIsOneMessageAndStatus1)
{
    const std::string notXML = scratch / "broken.opml";
    writeFile(notXML, "<opml version=\"2.0\"><body><outline xmlUrl=\"https://a.example/\"></body>");
    const std::string notOPML = scratch / "feed.rss";
    writeFile(notOPML, "<rss version=\"2.0\"><channel><title>x</title></channel></rss>");
    const std::string noBody = scratch / "nobody.opml";
    writeFile(noBody, "<opml version=\"2.0\"><head/></opml>");
    const std::string empty = scratch / "empty.opml";
    writeFile(empty, "");
    const struct {
        std::string file;
        std::string input;
        std::string message;
    } cases[] = {
        {scratch / "missing.opml", "", "rssctl: cannot read \"" + scratch / "missing.opml" + "\": "},
        {scratch.path().string(), "", "rssctl: cannot read \"" + scratch.path().string() + "\": "},
        {empty, "", "rssctl: \"" + empty + "\" is not well-formed XML"},
        {notXML, "", "rssctl: \"" + notXML + "\" is not well-formed XML"},
        {notOPML, "", "rssctl: \"" + notOPML + "\" is not an OPML document"},
        {noBody, "", "rssctl: \"" + noBody + "\" is not an OPML document"},
        {"-", "<opml", "rssctl: standard input is not well-formed XML"},
        // Special files and pipes are read, but only so far.
        {"/dev/zero", "", "rssctl: \"/dev/zero\" is larger than 16 MiB"},
        {"-", std::string(subscriptions::maximumOPMLSize + 1, ' '), "rssctl: standard input is larger than 16 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome run = rssctl({"import", c.file}, {}, c.input);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(storePath()));

    // A list of the largest size read is still imported: one feed among
    // folders, spaced out in runs that XML's limits on one text allow.
    std::string list = "<opml version='2.0'><body><outline xmlUrl='https://a.example/'/>";
    const std::string end = "</body></opml>";
    while (list.size() + end.size() < subscriptions::maximumOPMLSize) {
        const std::string folder = "<outline text='folder'/>";
        const std::size_t room = subscriptions::maximumOPMLSize - list.size() - end.size();
        list += room > folder.size() + 1000 ? folder + std::string(1000, '\n') : std::string(room, '\n');
    }
    const Outcome whole = rssctl({"import", "-"}, {}, list + end);
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out, "imported 1 feed, skipped 0\n");
}

TEST_F(RssctlTest, ExportToAFileReplacesItWholeOrNotAtAll)
{
    ASSERT_EQ(rssctl({"add", "--no-fetch", "https://a.example/feed"}).status, 0);
    const std::string file = scratch / "subscriptions.opml";
    writeFile(file, "the last list");
    chmod(file.c_str(), 0640);
    const Outcome run = rssctl({"export", file});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(fileContents(file).find("xmlUrl=\"https://a.example/feed\""), std::string::npos);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);

    const std::string nowhere = scratch / "no folder/subscriptions.opml";
    const Outcome failed = rssctl({"export", nowhere});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.err.starts_with("rssctl: cannot write \"" + nowhere + "\"")) << failed.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
}

} // namespace
