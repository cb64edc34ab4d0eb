#include "downloadfixture.h"

#include "support/tlsserver.h"

namespace {

using namespace downloadtest;
using tlstest::Identity;
using tlstest::makeIdentity;
using tlstest::TLSServer;

constexpr std::chrono::seconds day {86400};

// Downloads from a TLS server on loopback whose certificate no system trusts.
class TLSDownloadTest : public ::testing::Test {
protected:
    void SetUp() override { application = std::make_unique<QCoreApplication>(argc, argv); }

    int argc = 1;
    char name[20] = "tlsdownload_test";
    char* argv[2] = {name, nullptr};
    TemporaryFolder destinations;
    ScopedEnvironment noProxy {"no_proxy", "*"};
    Recorder recorder {destinations.path().string()};
    std::unique_ptr<QCoreApplication> application;
};

TEST_F(TLSDownloadTest, AnUntrustedCertificateFailsTheDownloadWithOpenSSLsVerdict)
{
    const Identity authority = makeIdentity("Unknown Authority", {}, nullptr, true);
    struct Case {
        const char* name;
        Identity identity;
        std::string reason;
        // Its own problem, which a client that trusted its issuer would see.
        std::string verdictOnceTrusted;
        const Identity* issuer = nullptr;
    };
    // OpenSSL stops at the first problem, and a chain it cannot trust comes
    // before the dates: an expired certificate that is also untrusted is
    // reported as untrusted.
    const Case cases[] = {
        {"current, self-signed", makeIdentity("127.0.0.1", {}), "TLS: self-signed certificate", "ok"},
        {"expired, self-signed", makeIdentity("127.0.0.1", {-2 * day, -day}), "TLS: self-signed certificate",
            "certificate has expired"},
        {"current, from an unknown authority", makeIdentity("127.0.0.1", {}, &authority),
            "TLS: unable to get local issuer certificate", "ok", &authority},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tlstest::verdictTrusting(c.issuer ? *c.issuer : c.identity, c.identity), c.verdictOnceTrusted);
        const TLSServer server(c.identity);
        const std::unique_ptr<Download> download = recorder.start(server.url("/feed.xml"));
        ASSERT_TRUE(download);
        ASSERT_TRUE(waitUntil([&] { return recorder.endsOf(download->identity()) > 0; }));

        const std::vector<Event> events = recorder.eventsOf(download->identity());
        ASSERT_EQ(events.size(), 1u) << "no destination is asked for";
        ASSERT_EQ(events[0].kind, Event::Fail);
        EXPECT_EQ(download->failureReason(), c.reason);
        const std::string verdict = c.reason.substr(std::string("TLS: ").size());
        EXPECT_NE(events[0].text.find("a secure connection could not be made"), std::string::npos) << events[0].text;
        EXPECT_NE(events[0].text.find(verdict), std::string::npos) << events[0].text;
        EXPECT_EQ(download->httpStatus(), 0);
    }
}

} // namespace
