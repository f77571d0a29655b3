/*
 * Exercises the crash log upload from the collected fields to the bytes a server receives. A test
 * takes an archive name, calls generateAndSend against a loopback HTTP server and checks the
 * result, the recorded requests and that no archive stays in the temporary folder. parseMultipart
 * takes a recorded request apart, so that the form and the zip inside it can be compared piece by
 * piece. Other tests cover the rule for addresses, a refused certificate, files already standing
 * at the archive's name, saving to disk and the device id. The fixture log written in SetUp is
 * what the archives are searched for.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <unistd.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/Logging/KvLogConfiguration.h"
#include "Infrastructure/Network/KvHttpPost.h"
#include "Source/Infrastructure/UpdateCheck/KvLoopbackHttpServer.h"
#include "Support/KvBuildVersion.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvChildProcess.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Windows/CrashLog/KvCrashLogUpload.h"
#include "Utilities/KvFile.h"

namespace
{
using KV::Test::KvLoopbackHttpServer;
using KV::UI::KvCrashLogUpload;

// One part of a multipart form body as the server received it.
struct FormPart
{
    std::string name;
    // Empty, like content_type, when the part's headers do not carry it.
    std::string filename;
    std::string content_type;
    std::string value;
};

// Splits a recorded request into its form parts, in order.
std::vector<FormPart> parseMultipart(const std::string& request)
{
    // Walks from one boundary line to the next and cuts out what lies between. A request without a
    // boundary or without the end of its headers gives an empty list; a body that breaks off gives
    // the parts completed so far.
    std::vector<FormPart> parts;
    const auto type = request.find("boundary=");
    const auto header_end = request.find("\r\n\r\n");
    if (type == std::string::npos || header_end == std::string::npos)
        return parts;
    // In the body the boundary is written with two more dashes in front. The 9 is the length of
    // "boundary=", and the value runs to the end of that header line.
    const std::string boundary = "--" + request.substr(type + 9, request.find("\r\n", type) - type - 9);
    // Starts behind the request headers, so the boundary named in the Content-Type line is not
    // taken for the first part.
    std::size_t at = request.find(boundary, header_end);
    while (at != std::string::npos)
    {
        const auto start = at + boundary.size();
        // Two dashes directly behind the boundary mark the end of the form.
        if (request.compare(start, 2, "--") == 0)
            break;
        const auto next = request.find(boundary, start);
        if (next == std::string::npos)
            break;
        // Leaves out the line break behind this boundary and the one before the next. With start
        // at 100 and next at 160 the block is the 56 bytes from 102 to 157; the bytes 158 and 159
        // are the line break.
        const std::string block = request.substr(start + 2, next - start - 4);
        const auto split = block.find("\r\n\r\n");
        const std::string headers = block.substr(0, split);
        FormPart part;
        // Returns the quoted text behind the key, or an empty string if the key is absent. Since
        // "filename" ends in "name", looking up "name" relies on the name standing before the
        // filename in the header.
        auto field = [&headers](const std::string& key) {
            const auto pos = headers.find(key + "=\"");
            return pos == std::string::npos ? std::string()
                                            : headers.substr(pos + key.size() + 2,
                                                             headers.find('"', pos + key.size() + 2) - pos - key.size() - 2);
        };
        part.name = field("name");
        part.filename = field("filename");
        // The 14 is the length of "Content-Type: ". As the last header it has no line break behind
        // it; find then gives npos, the length becomes huge, and substr stops at the end of the
        // text.
        if (const auto ct = headers.find("Content-Type: "); ct != std::string::npos)
            part.content_type = headers.substr(ct + 14, headers.find("\r\n", ct) - ct - 14);
        // Skips the four bytes of the empty line. The value is kept as raw bytes in a std::string,
        // so a zip with zero bytes in it comes through whole.
        part.value = block.substr(split + 4);
        parts.push_back(part);
        at = next;
    }
    return parts;
}

class KvCrashLogUploadTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        const juce::File logs = KV::Logging::KvLogConfiguration::getLogDirectory();
        ASSERT_TRUE(logs.createDirectory());
        m_home_text = m_components.home().getFullPathName();
        // The text names the home folder so that the tests can see it replaced by "~". The line
        // ending is passed because JUCE writes "\r\n" by default, and the contents are compared
        // exactly later.
        ASSERT_TRUE(logs.getChildFile("kelvane_fixture.log")
                        .replaceWithText("opened " + m_home_text + "/Music/side a.wav\nplain line\n", false, false, "\n"));
    }

    juce::File tempFolder() const { return KV::Util::KvFile::getTempDataDirectory(); }

    // Counts by the ending shared by the archive names, so it also finds an archive whose exact
    // name the test did not keep.
    int leftArchives() const
    {
        return tempFolder().getNumberOfChildFiles(juce::File::findFiles, "*_CrashLog.zip");
    }

    // The default message holds a line break followed by two dashes, which is how a boundary line
    // begins. It has to arrive as text and must not split the form.
    static KvCrashLogUpload::Fields fields(const juce::String& email = "me@example.org",
                                           const juce::String& message = "it broke\r\n--x")
    {
        return {email, message, "Linux", "0f1e2d3c-0000-4000-8000-000000000001", "2.1.0"};
    }

    // The files listed when no crash report is left.
    static KvCrashLogUpload::Entries logs() { return KvCrashLogUpload::listEntries({}); }

    static std::string server(const KvLoopbackHttpServer& s)
    {
        return "http://127.0.0.1:" + std::to_string(s.port()) + "/kv_crashlogs/kv_crash_upload.php";
    }

    juce::String m_home_text;
};

// The form holds exactly the dialog's fields, in order, and a zip of relative
// names in which the home folder reads "~".
TEST_F(KvCrashLogUploadTest, TheFormCarriesTheFieldsInOrderAndAZipOfRelativeNames)
{
    const juce::File older = tempFolder().getChildFile("project_a");
    const juce::File newer = tempFolder().getChildFile("project_b");
    ASSERT_TRUE(older.createDirectory() && newer.createDirectory());
    ASSERT_TRUE(older.getChildFile("config.json").replaceWithText("{\"older\":1}"));
    ASSERT_TRUE(newer.getChildFile("config.json").replaceWithText("{\"newer\":1}"));
    // Both files are written within moments of each other. Setting one back by two hours makes
    // clear which is the newest, whatever the resolution of the file times.
    older.getChildFile("config.json").setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::hours(2));

    KvLoopbackHttpServer http(200, "ok");
    const juce::File archive = KvCrashLogUpload::getTemporaryZipFile();
    EXPECT_TRUE(std::regex_match(archive.getFileName().toStdString(), std::regex("^[1-9][0-9]*_[0-9a-f]{8}_CrashLog\\.zip$")));
    EXPECT_EQ(archive.getParentDirectory(), tempFolder());
    // The fields, files, address, time-out and archive go in together; the archive name is chosen
    // beforehand so that its removal can be checked afterwards.
    ASSERT_TRUE(KvCrashLogUpload::generateAndSend(fields(), logs(), server(http), 10000, archive));
    EXPECT_FALSE(archive.exists());
    EXPECT_EQ(leftArchives(), 0);

    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Searching backwards from position 0 can match just at the very start, so this tests the
    // beginning of the request line.
    EXPECT_EQ(requests[0].rfind("POST /kv_crashlogs/kv_crash_upload.php ", 0), 0u);
    const auto parts = parseMultipart(requests[0]);
    // Six text fields and one file. The loop and the checks on index 6 rely on this count, so a
    // wrong one ends the test here.
    ASSERT_EQ(parts.size(), 7u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"submit", "upload"}, {"email", "me@example.org"}, {"message", "it broke\r\n--x"}, {"os_id", "Linux"},
        {"device_id", "0f1e2d3c-0000-4000-8000-000000000001"}, {"version", "2.1.0"}};
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(parts[i].name, expected[i].first);
        EXPECT_EQ(parts[i].value, expected[i].second) << parts[i].name;
    }
    EXPECT_EQ(parts[6].name, "file1");
    EXPECT_EQ(parts[6].filename, archive.getFileName().toStdString());
    EXPECT_EQ(parts[6].content_type, "application/octet-stream");

    // With false the stream reads the bytes where they are instead of copying them, so parts has
    // to outlive both the stream and the zip.
    juce::MemoryInputStream zip_bytes(parts[6].value.data(), parts[6].value.size(), false);
    juce::ZipFile zip(zip_bytes);
    std::map<std::string, std::string> entries;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(i));
        ASSERT_NE(in, nullptr);
        entries[zip.getEntry(i)->filename.toStdString()] = in->readEntireStreamAsString().toStdString();
    }
    for (const auto& [name, content] : entries)
    {
        // An entry is either a log below "log/" or the one configuration file; an absolute path or
        // a project folder's name would fail here.
        EXPECT_TRUE(name.rfind("log/", 0) == 0 || name == "config.json") << name;
        EXPECT_EQ(content.find(m_home_text.toStdString()), std::string::npos) << name << " names the home folder";
    }
    // Checked before the lookup below, because operator[] on a map would quietly insert an empty
    // entry for a missing name.
    ASSERT_EQ(entries.count("log/kelvane_fixture.log"), 1u);
    EXPECT_EQ(entries["log/kelvane_fixture.log"], "opened ~/Music/side a.wav\nplain line\n");
    EXPECT_EQ(entries["config.json"], "{\"newer\":1}") << "the newest project's configuration";
    // The home folder is replaced in what goes into the archive, not in the source file.
    EXPECT_EQ(KV::Logging::KvLogConfiguration::getLogDirectory().getChildFile("kelvane_fixture.log").loadFileAsString(),
              "opened " + m_home_text + "/Music/side a.wav\nplain line\n")
        << "the log on disk stays as it was";
}

// Only a reply of exactly "ok" counts; the archive is gone after every attempt.
TEST_F(KvCrashLogUploadTest, OnlyAnExactOkReplyIsASuccess)
{
    struct Row
    {
        int status;
        std::string body;
        bool sent;
    };
    // The refused bodies come close to the right one: other case, a space in front, a line break
    // behind, nothing at all, and a long text that merely begins with the same letter.
    const std::vector<Row> rows = {{200, "ok", true},     {200, "OK", false},   {200, " ok", false},
                                   {200, "ok\n", false},  {200, "", false},     {500, "error", false},
                                   {200, std::string(300, 'o'), false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.body);
        // A new server for each row, so the count of one request below belongs to this row alone.
        KvLoopbackHttpServer http(row.status, row.body);
        EXPECT_EQ(KvCrashLogUpload::generateAndSend(fields("", ""), logs(), server(http), 10000,
                                                    KvCrashLogUpload::getTemporaryZipFile()),
                  row.sent);
        EXPECT_EQ(http.requests().size(), 1u);
        EXPECT_EQ(leftArchives(), 0);
    }
}

// A stalled server ends in a failure by the time-out; a redirect is not
// followed; an address that is neither https nor loopback is not contacted.
TEST_F(KvCrashLogUploadTest, StallRedirectAndPlainAddressesFail)
{
    {
        // The false makes this the stalling server: it takes the request but leaves the client
        // waiting for its reply.
        KvLoopbackHttpServer stalled(200, "ok", false);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(KvCrashLogUpload::generateAndSend(fields(), logs(), server(stalled), 1500,
                                                       KvCrashLogUpload::getTemporaryZipFile()));
        // The call is given 1500 as its time-out. A limit of 10 seconds leaves room for a busy
        // machine and still catches a call that ignores the time-out.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(leftArchives(), 0);
    }
    {
        // Created first because its port goes into the other server's Location header. It would
        // answer "ok", so a followed redirect would turn the result into a success as well as
        // leave a request here.
        KvLoopbackHttpServer target(200, "ok");
        KvLoopbackHttpServer redirect(302, "", true, std::chrono::milliseconds(0),
                                      "Location: " + server(target) + "\r\n");
        EXPECT_FALSE(KvCrashLogUpload::generateAndSend(fields(), logs(), server(redirect), 10000,
                                                       KvCrashLogUpload::getTemporaryZipFile()));
        EXPECT_EQ(redirect.requests().size(), 1u);
        EXPECT_TRUE(target.requests().empty()) << "the redirect was followed";
    }
    // Names under "invalid" are reserved and do not resolve, so this call shows the failure and
    // the missing archive; the table below tests the address rule by itself.
    EXPECT_FALSE(KvCrashLogUpload::generateAndSend(fields(), logs(), "http://crash.example.invalid/upload.php", 10000,
                                                   KvCrashLogUpload::getTemporaryZipFile()));
    EXPECT_EQ(leftArchives(), 0);

    // The host has to match as a whole. Refused are a longer name that merely begins with the
    // loopback digits, loopback digits before an "@", where they are user information, and an "@"
    // behind a "#", where the host has already ended. Other schemes and an empty address are
    // refused too, even with a loopback host.
    const std::vector<std::pair<const char*, bool>> addresses = {
        {"https://crash.kelvane.app/kv_crashlogs/kv_crash_upload.php", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://[::1]:81/x", true},
        {"http://crash.kelvane.app/x", false},
        {"http://127.0.0.1.example.org/x", false},
        {"http://evil.example#@127.0.0.1/", false},
        {"http://127.0.0.1@evil.example/", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"", false}};
    for (const auto& [address, allowed] : addresses)
        EXPECT_EQ(KV::Util::KvHttpPost::isSecureOrLoopback(address), allowed) << address;
}

// A server whose certificate no authority vouches for is refused during the
// handshake (the server hears "unknown ca"), although name and address match.
TEST_F(KvCrashLogUploadTest, AnUntrustedCertificateIsRefused)
{
    const juce::File folder = tempFolder().getChildFile("untrusted_tls");
    ASSERT_TRUE(folder.createDirectory());
    const std::string key = folder.getChildFile("key.pem").getFullPathName().toStdString();
    const std::string cert = folder.getChildFile("cert.pem").getFullPathName().toStdString();
    // Makes a self-signed certificate, valid for one day, whose subject and alternative name are
    // the loopback address. The address therefore matches, and the lack of a trusted issuer is
    // left as the reason to refuse it. The test needs the openssl program.
    KV::Test::KvChildProcess make_cert({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                        "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                                        "subjectAltName=IP:127.0.0.1"});
    const auto made = make_cert.waitForExit(std::chrono::seconds(60));
    // The result is empty if the program has not ended in time, and the exit status has a meaning
    // only after a normal exit, hence the order of the three conditions.
    ASSERT_TRUE(made.has_value() && WIFEXITED(*made) && WEXITSTATUS(*made) == 0);

    const juce::File log = folder.getChildFile("server.log");
    // Port 0 lets the system pick a free port; the server prints the one it got, and its output
    // goes to the log file.
    KV::Test::KvChildProcess tls_server({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", cert, "-key", key,
                                         "-www"},
                                        log.getFullPathName().toStdString());
    // The match refers into the text below instead of copying from it. The text must stay alive
    // and unchanged while the port is used, which holds because polling stops at the first match.
    std::smatch port;
    std::string text;
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] {
        text = log.loadFileAsString().toStdString();
        return std::regex_search(text, port, std::regex("ACCEPT 127\\.0\\.0\\.1:([0-9]+)"));
    }, std::chrono::seconds(20))) << text;

    EXPECT_FALSE(KvCrashLogUpload::generateAndSend(
        fields(), logs(), "https://127.0.0.1:" + port[1].str() + "/kv_crashlogs/kv_crash_upload.php", 10000,
        KvCrashLogUpload::getTemporaryZipFile()));
    // A false result alone could also come from a failed connection. The alert in the server's log
    // shows that the client broke off over the certificate.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return log.loadFileAsString().contains("unknown ca"); }, std::chrono::seconds(10)))
        << log.loadFileAsString();
    EXPECT_EQ(leftArchives(), 0);
}

// A file or link planted at the archive's name is neither written through nor
// deleted, and nothing is sent.
TEST_F(KvCrashLogUploadTest, APlantedFileOrLinkAtTheArchiveNameIsNotFollowed)
{
    KvLoopbackHttpServer http(200, "ok");
    const juce::File outside = m_components.home().getChildFile("victim.txt");
    ASSERT_TRUE(outside.replaceWithText("keep me"));

    // The name is asked for first and a file put there before the upload starts, so the upload
    // meets an existing file at its own archive path.
    const juce::File planted_file = KvCrashLogUpload::getTemporaryZipFile();
    ASSERT_TRUE(planted_file.replaceWithText("planted"));
    EXPECT_FALSE(KvCrashLogUpload::generateAndSend(fields(), logs(), server(http), 10000, planted_file));
    // Unchanged content shows both things: the file was not overwritten, and the clean-up after a
    // failure did not delete it.
    EXPECT_EQ(planted_file.loadFileAsString(), "planted");

    // A fixed name of the same form as the real archive names; the link points to a file outside
    // the temporary folder.
    const juce::File planted_link = tempFolder().getChildFile("1_00000000_CrashLog.zip");
    ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(), planted_link.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE(KvCrashLogUpload::generateAndSend(fields(), logs(), server(http), 10000, planted_link));
    // The link itself must still be there, and the next check reads the file it points to.
    EXPECT_TRUE(planted_link.isSymbolicLink());
    EXPECT_EQ(outside.loadFileAsString(), "keep me");
    // One server serves both attempts, so the empty list shows that neither sent anything.
    EXPECT_TRUE(http.requests().empty());
}

// Save replaces the file whole, and a failed save keeps the old one.
TEST_F(KvCrashLogUploadTest, SaveReplacesTheFileWholeAndAFailedSaveKeepsTheOldOne)
{
    const juce::File target = m_components.home().getChildFile("Kelvane_CrashLog.zip");
    // Old content of 4 x 50000 = 200000 bytes that is no zip, so the entries read below can come
    // from the new archive alone.
    ASSERT_TRUE(target.replaceWithText(juce::String::repeatedString("old ", 50000)));
    KvCrashLogUpload::saveCrashLogZip(target, logs());
    juce::ZipFile zip(target);
    EXPECT_GE(zip.getNumEntries(), 1);
    EXPECT_NE(zip.getEntry("log/kelvane_fixture.log"), nullptr);
    const auto saved_size = target.getSize();

    // The limit is static and outlasts this test, so it is set back to -1 right after the failing
    // save. EXPECT_ANY_THROW does not leave the test on failure, so the reset is reached either
    // way.
    KvSafeFileWriter::setWriteLimitForTesting(10);
    EXPECT_ANY_THROW(KvCrashLogUpload::saveCrashLogZip(target, logs()));
    KvSafeFileWriter::setWriteLimitForTesting(-1);
    // Same size and still readable as a zip: the aborted save has not replaced or shortened the
    // earlier archive.
    EXPECT_EQ(target.getSize(), saved_size);
    EXPECT_NE(juce::ZipFile(target).getEntry("log/kelvane_fixture.log"), nullptr);
}

// The device id is random, kept per installation, and nothing else.
TEST_F(KvCrashLogUploadTest, TheDeviceIdIsARandomIdKeptPerInstallation)
{
    const juce::String first = KvCrashLogUpload::getDeviceId();
    // Lower-case hexadecimal groups of 8, 4, 4, 4 and 12 digits.
    EXPECT_TRUE(std::regex_match(first.toStdString(),
                                 std::regex("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")));
    // An id made anew on each call would differ here; collectFields below has to deliver the same
    // one too.
    EXPECT_EQ(KvCrashLogUpload::getDeviceId(), first);
    const auto collected = KvCrashLogUpload::collectFields("a", "b");
    EXPECT_EQ(collected.device_id, first);
    EXPECT_EQ(collected.version.toStdString(), KV::Test::projectVersion());
    EXPECT_EQ(collected.os_id, juce::SystemStats::getOperatingSystemName());
}
} // namespace
