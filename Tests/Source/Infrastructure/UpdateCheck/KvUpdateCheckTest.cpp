#include "Infrastructure/UpdateCheck/KvUpdateCheck.h"
#include "Support/KvLogCapture.h"
#include "Support/KvSanitizers.h"
#include "Source/Infrastructure/UpdateCheck/KvLoopbackHttpServer.h"
#include "Support/KvBuildVersion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include <unistd.h>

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
    EXPECT_EQ(system.version.toStdString(), KV::Test::projectVersion());
    for (const auto& value : {system.os_id, system.device_id, system.machine_id, system.cpu_id})
        EXPECT_TRUE(value.isNotEmpty());
}

namespace
{
// The processes this one has started and not yet reaped, read from /proc.
std::set<int> childProcesses()
{
    std::set<int> children;
    const juce::String own(static_cast<int>(::getpid()));
    for (const auto& entry : juce::File("/proc").findChildFiles(juce::File::findDirectories, false))
    {
        // "pid (name) state ppid ...": the name may hold spaces, not a ')'.
        const auto stat = entry.getChildFile("stat").loadFileAsString();
        const auto fields =
            juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false).trim(), " ", "");
        if (fields.size() > 1 && fields[1] == own)
            children.insert(entry.getFileName().getIntValue());
    }
    return children;
}

constexpr const char* cpu_info = "processor\t: 0\nvendor_id\t: GenuineTest\ncpu family\t: 6\nmodel\t\t: 85\n"
                                 "model name\t: Test CPU @ 2.00GHz\nstepping\t: 7\n\nprocessor\t: 1\n"
                                 "vendor_id\t: OtherVendor\n";
} // namespace

// The framework reads the same values through child processes whose pipe it
// closes twice (closing whatever file another thread opened meanwhile): the
// id is read without starting any process.
TEST(KvUpdateCheck, TheDeviceIdIsReadWithoutChildProcesses)
{
    const auto before = childProcesses();
    const auto system = KvUpdateCheckParameters::fromSystem();
    EXPECT_NE(system.device_id, "N/A");
    EXPECT_EQ(childProcesses(), before);
}

// Which files make the id: the board's serial number when there is one, else
// the BIOS's four fields; then the first processor's entries.
TEST(KvUpdateCheck, TheDeviceIdComesFromTheBoardOrTheBiosAndTheProcessor)
{
    const juce::TemporaryFile folder;
    const juce::File dmi = folder.getFile();
    ASSERT_TRUE(dmi.createDirectory());
    const auto id = [&dmi](const juce::String& cpu) { return KvUpdateCheckParameters::deviceId(dmi, cpu); };
    const auto write = [&dmi](const char* name, const char* text) {
        ASSERT_TRUE(dmi.getChildFile(name).replaceWithText(text));
    };
    for (const char* name : {"bios_date", "bios_release", "bios_vendor", "bios_version"})
        write(name, "bios\n");
    const auto from_bios = id(cpu_info);
    EXPECT_EQ(id(cpu_info), from_bios) << "stable";
    write("bios_version", "other\n");
    const auto other_bios = id(cpu_info);
    EXPECT_NE(other_bios, from_bios);

    write("board_serial", "SERIAL-1\n");
    const auto from_board = id(cpu_info);
    EXPECT_NE(from_board, other_bios);
    write("bios_version", "bios\n");
    EXPECT_EQ(id(cpu_info), from_board) << "the BIOS does not count beside a board serial";
    write("board_serial", "SERIAL-2\n");
    EXPECT_NE(id(cpu_info), from_board);

    // The second processor's entries do not count; the first one's model does.
    EXPECT_EQ(id(juce::String(cpu_info) + "model\t\t: 99\n"), id(cpu_info));
    EXPECT_NE(id(juce::String(cpu_info).replace("model\t\t: 85", "model\t\t: 86")), id(cpu_info));
}

// The same id as the framework's own on this machine (its reading through
// `cat` and `lscpu` is the reference), so that the server sees no new device.
TEST(KvUpdateCheck, TheDeviceIdIsTheFrameworksOwn)
{
    if constexpr (KV::Test::thread_sanitizer)
        GTEST_SKIP() << "the framework's reading forks this process";
    if (std::system("command -v lscpu >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lscpu is not installed";
    EXPECT_EQ(KvUpdateCheckParameters::fromSystem().device_id, juce::SystemStats::getUniqueDeviceID());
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
// low-speed limit ends that one.) The server reads for ten seconds past the
// deadline and then closes by itself; the check must have given up while the
// server still reads.
TEST(KvUpdateCheck, BusyTransferIsCutOffByTheDeadline)
{
    // Far more than the socket buffers hold, so the upload lasts.
    auto large = parameters();
    large.device_id = juce::String::repeatedString("d", 6 << 20);
    // The deadline also covers encoding the request, which takes seconds
    // under a sanitizer on a slow machine: the test first times the same
    // encoding (the escaped parameters joined into one text, as the request
    // body is made) and gives the deadline three times that, and two seconds
    // of transfer; the server reads ten seconds longer.
    const auto encoding_start = std::chrono::steady_clock::now();
    const auto encoded = juce::URL("http://127.0.0.1/").withParameter("device_id", large.device_id).toString(true);
    const auto encoding = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                                - encoding_start);
    ASSERT_GT(encoded.length(), 6 << 20);
    const int deadline_ms = 2000 + 3 * static_cast<int>(encoding.count());
    constexpr auto read_interval = std::chrono::milliseconds(25);
    KV::Test::KvLoopbackHttpServer server(KV::Test::KvLoopbackHttpServer::SlowReader{
        read_interval, 1024, static_cast<int>((deadline_ms + 10000) / read_interval.count())});
    ASSERT_NE(server.port(), 0);
    KV::Test::KvLogCapture log;
    EXPECT_FALSE(KV::Util::checkForUpdate(server.address(), large, deadline_ms));
    EXPECT_FALSE(server.hasGivenUp()) << server.bytesRead() << " bytes read";
    EXPECT_GT(server.bytesRead(), 0);
    EXPECT_TRUE(log.contains("(checkForUpdate):Update check failed."));
}
