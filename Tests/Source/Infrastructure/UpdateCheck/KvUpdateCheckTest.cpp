#include "Infrastructure/UpdateCheck/KvUpdateCheck.h"
#include "Support/KvLogCapture.h"
#include "Source/Infrastructure/UpdateCheck/KvLoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using KV::Util::KvUpdateCheckParameters;

namespace
{
KvUpdateCheckParameters parameters()
{
    return {"Linux", "device 1", "N/A", "Test CPU", "2.1.0"};
}

struct ReplyCase
{
    const char* name;
    int status;
    std::string body;
    bool expected;
    const char* log_text;
};

class KvUpdateCheckReplies : public ::testing::TestWithParam<ReplyCase>
{
};
} // namespace

TEST_P(KvUpdateCheckReplies, AgainstALoopbackServer)
{
    const auto& c = GetParam();
    KV::Test::KvLoopbackHttpServer server(c.status, c.body);
    ASSERT_NE(server.port(), 0);
    KV::Test::KvLogCapture log;
    EXPECT_EQ(KV::Util::checkForUpdate(server.address(), parameters(), 2000), c.expected);
    EXPECT_TRUE(log.contains(std::string("(checkForUpdate):") + c.log_text)) << c.name;
    ASSERT_EQ(server.requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, KvUpdateCheckReplies,
    ::testing::Values(ReplyCase{"Newer", 200, "2.2.0", true, "Kelvane update available."},
                      ReplyCase{"NewerMajorWithLineBreak", 200, "3.0.0\n", true, "Kelvane update available."},
                      ReplyCase{"Same", 200, "2.1.0", false, "Kelvane version is latest."},
                      // Part by part: 2.0.15 is older than 2.1.0.
                      ReplyCase{"OlderWithTwoDigitPatch", 200, "2.0.15", false, "Kelvane version is latest."},
                      ReplyCase{"TwoParts", 200, "2.2", false, "Kelvane version parsing failed."},
                      ReplyCase{"NotAVersion", 200, "<html>2.5.0 is out</html>", false, "Kelvane version parsing failed."},
                      ReplyCase{"EmptyBody", 200, "", false, "Update check failed."},
                      // An error page is a failure, whatever its text says.
                      ReplyCase{"ServerError", 500, "9.9.9", false, "Update check failed."},
                      ReplyCase{"Redirect", 302, "9.9.9", false, "Update check failed."}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(KvUpdateCheck, RequestCarriesTheFieldsInOrder)
{
    KV::Test::KvLoopbackHttpServer server(200, "2.1.0");
    ASSERT_NE(server.port(), 0);
    KV::Util::checkForUpdate(server.address(), parameters(), 2000);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests.front();
    EXPECT_EQ(request.rfind("POST /update/get_version.php", 0), 0u) << request;
    EXPECT_NE(request.find("application/x-www-form-urlencoded"), std::string::npos);
    const auto body = request.substr(request.find("\r\n\r\n") + 4);
    EXPECT_EQ(body, "os_id=Linux&device_id=device%201&machine_id=N%2FA&cpu_id=Test%20CPU&version=2.1.0") << request;
}

TEST(KvUpdateCheck, ServerThatNeverAnswersFailsAfterTheTimeOut)
{
    KV::Test::KvLoopbackHttpServer server(200, "9.9.9", false);
    ASSERT_NE(server.port(), 0);
    KV::Test::KvLogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(KV::Util::checkForUpdate(server.address(), parameters(), 1000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(log.contains("(checkForUpdate):Update check failed."));
}

TEST(KvUpdateCheck, NoServerAtAll)
{
    // A port that was free a moment ago: the connection is refused.
    int port = 0;
    {
        KV::Test::KvLoopbackHttpServer server(200, "");
        port = server.port();
    }
    KV::Test::KvLogCapture log;
    EXPECT_FALSE(KV::Util::checkForUpdate("http://127.0.0.1:" + juce::String(port) + "/update/get_version.php",
                                          parameters(), 1000));
    EXPECT_TRUE(log.contains("(checkForUpdate):Update check failed."));
}

TEST(KvUpdateCheck, MissingSystemValuesAreSentAsNotAvailable)
{
    EXPECT_EQ(KvUpdateCheckParameters::orNotAvailable(""), "N/A");
    EXPECT_EQ(KvUpdateCheckParameters::orNotAvailable("Xeon"), "Xeon");
    const auto system = KvUpdateCheckParameters::fromSystem();
    EXPECT_EQ(system.version, "2.1.0");
    for (const auto& value : {system.os_id, system.device_id, system.machine_id, system.cpu_id})
        EXPECT_TRUE(value.isNotEmpty());
}

TEST(KvUpdateCheck, ReleaseVersionTexts)
{
    using V = std::tuple<int, int, int>;
    EXPECT_EQ(KV::Util::parseReleaseVersion("2.1.0"), V(2, 1, 0));
    EXPECT_EQ(KV::Util::parseReleaseVersion("10.20.30 \r\n"), V(10, 20, 30));
    for (const char* bad : {"", "2.1", "2.1.0.4", "v2.1.0", "2..1", "-2.1.0", " 2.1.0", "2.1.x"})
        EXPECT_FALSE(KV::Util::parseReleaseVersion(bad).has_value()) << bad;
}

// A server that sends its answer a byte at a time is cut off by the overall
// deadline; a complete version after it would have reported an update.
TEST(KvUpdateCheck, SlowServerIsCutOffByTheDeadline)
{
    KV::Test::KvLoopbackHttpServer server(200, "2.2.0" + std::string(38, ' '), true, std::chrono::milliseconds(100));
    ASSERT_NE(server.port(), 0);
    KV::Test::KvLogCapture log;
    EXPECT_FALSE(KV::Util::checkForUpdate(server.address(), parameters(), 1000));
    EXPECT_TRUE(log.contains("(checkForUpdate):Update check failed."));
}

TEST(KvUpdateCheck, AnswerLongerThanAVersionIsRefused)
{
    KV::Test::KvLoopbackHttpServer server(200, "2.2.0" + std::string(200, ' '));
    ASSERT_NE(server.port(), 0);
    KV::Test::KvLogCapture log;
    EXPECT_FALSE(KV::Util::checkForUpdate(server.address(), parameters(), 2000));
    EXPECT_TRUE(log.contains("(checkForUpdate):Update check failed."));
}

TEST(KvUpdateCheck, ServerTextIsNotWrittenToTheLog)
{
    KV::Test::KvLoopbackHttpServer server(200, "x\n2026-01-01 ERROR forged line");
    ASSERT_NE(server.port(), 0);
    KV::Test::KvLogCapture log;
    EXPECT_FALSE(KV::Util::checkForUpdate(server.address(), parameters(), 2000));
    EXPECT_FALSE(log.contains("forged line"));
    EXPECT_TRUE(log.contains("(checkForUpdate):Kelvane version parsing failed."));
}

// A server that keeps the transfer busy, taking the request in well above
// curl's low-speed limit of 100 bytes per second, never lets it stall: only
// the overall deadline ends it. (A server that sends header lines without
// end is no such case: header bytes do not count as transfer speed, so the
// low-speed limit ends that one.) The server reads for 15 s and then closes
// by itself; the check must have given up while the server still reads.
TEST(KvUpdateCheck, BusyTransferIsCutOffByTheDeadline)
{
    KV::Test::KvLoopbackHttpServer server(
        KV::Test::KvLoopbackHttpServer::SlowReader{std::chrono::milliseconds(25), 1024, 600});
    ASSERT_NE(server.port(), 0);
    // Far more than the socket buffers hold, so the upload lasts. The
    // deadline leaves time to encode it, also under a sanitizer.
    auto large = parameters();
    large.device_id = juce::String::repeatedString("d", 6 << 20);
    KV::Test::KvLogCapture log;
    EXPECT_FALSE(KV::Util::checkForUpdate(server.address(), large, 4000));
    EXPECT_FALSE(server.hasGivenUp()) << server.bytesRead() << " bytes read";
    EXPECT_GT(server.bytesRead(), 0);
    EXPECT_TRUE(log.contains("(checkForUpdate):Update check failed."));
}
