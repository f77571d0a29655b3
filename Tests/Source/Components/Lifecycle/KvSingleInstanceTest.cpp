#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Components/Lifecycle/KvSingleInstance.h"
#include "Support/KvTestSupport.h"

namespace
{
using KV::Lifecycle::KvSingleInstance;
using namespace std::chrono_literals;

class KvSingleInstanceTest : public ::testing::Test
{
protected:
    void TearDown() override { m_root.deleteRecursively(); }

    // Collects what the first instance receives; waits with a time-out.
    struct Received
    {
        void add(const std::vector<std::string>& arguments)
        {
            std::lock_guard lock(mutex);
            lists.push_back(arguments);
            condition.notify_all();
        }
        bool waitFor(std::size_t count)
        {
            std::unique_lock lock(mutex);
            return condition.wait_for(lock, 10s, [&] { return lists.size() >= count; });
        }
        std::vector<std::vector<std::string>> get()
        {
            std::lock_guard lock(mutex);
            return lists;
        }
        std::mutex mutex;
        std::condition_variable condition;
        std::vector<std::vector<std::string>> lists;
    };

    // Connects and sends a raw length and body; true when the listener acknowledged.
    static bool sendRaw(const juce::File& socket_file, std::uint32_t length, const std::string& body)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const auto path = socket_file.getFullPathName().toStdString();
        std::copy(path.begin(), path.end(), address.sun_path);
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        bool acknowledged = false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::send(fd, &length, sizeof(length), MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof(length)))
        {
            [[maybe_unused]] const auto sent = ::send(fd, body.data(), body.size(), MSG_NOSIGNAL);
            char answer = 0;
            acknowledged = ::recv(fd, &answer, 1, 0) == 1 && answer == 1;
        }
        ::close(fd);
        return acknowledged;
    }

    juce::File m_root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("kv_instance_" + juce::Uuid().toString());
    juce::File m_folder = m_root.getChildFile("kelvane");
};

// Only one object holds the lock; it is free again when its holder goes.
TEST_F(KvSingleInstanceTest, OnlyTheFirstStartHoldsTheLockUntilItEnds)
{
    ASSERT_TRUE(m_root.createDirectory());
    {
        KvSingleInstance first(m_folder);
        ASSERT_TRUE(first.acquire());
        KvSingleInstance second(m_folder);
        EXPECT_FALSE(second.acquire());
        EXPECT_TRUE(second.isFolderUsable());
        EXPECT_FALSE(second.isFirstInstance());
        struct stat info{};
        ASSERT_EQ(::stat(m_folder.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700U);
    }
    KvSingleInstance later(m_folder);
    EXPECT_TRUE(later.acquire());
}

// The listener's socket goes with it: a socket left behind keeps its folder
// (and a test's temporary home) from being removed.
TEST_F(KvSingleInstanceTest, TheListenersSocketGoesWithIt)
{
    ASSERT_TRUE(m_root.createDirectory());
    const auto socket_path = m_folder.getChildFile("instance.socket").getFullPathName().toStdString();
    struct stat info{};
    {
        KvSingleInstance first(m_folder);
        ASSERT_TRUE(first.acquire());
        first.startListening([](const std::vector<std::string>&) {});
        ASSERT_EQ(::lstat(socket_path.c_str(), &info), 0);
        ASSERT_TRUE(S_ISSOCK(info.st_mode));
    }
    EXPECT_NE(::lstat(socket_path.c_str(), &info), 0) << "the socket is still there";
    EXPECT_TRUE(m_root.deleteRecursively());
    EXPECT_FALSE(m_root.exists());
}

// In a fresh home the folder's parent (the cache folder) does not exist yet:
// the first start still takes the lock, and a second one is refused.
TEST_F(KvSingleInstanceTest, TheFirstStartInAFreshHomeHoldsTheLock)
{
    const juce::File folder = m_root.getChildFile(".cache/kelvane-instance");
    KvSingleInstance first(folder);
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.isFolderUsable());
    KvSingleInstance second(folder);
    EXPECT_FALSE(second.acquire());
    struct stat info{};
    ASSERT_EQ(::stat(folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U);
}

// A folder that is a link (someone else's place) is not used at all.
TEST_F(KvSingleInstanceTest, ALinkInPlaceOfTheFolderIsRefused)
{
    ASSERT_TRUE(m_root.getChildFile("elsewhere").createDirectory());
    ASSERT_EQ(::symlink(m_root.getChildFile("elsewhere").getFullPathName().toRawUTF8(),
                        m_folder.getFullPathName().toRawUTF8()),
              0);
    KvSingleInstance instance(m_folder);
    EXPECT_FALSE(instance.acquire());
    EXPECT_FALSE(instance.isFolderUsable());
    EXPECT_FALSE(instance.forwardArguments({"x"}));
}

// A later start's argument list reaches the first one as it was, blanks,
// quotes and non-ASCII included; an over-long message is refused and the
// listener goes on serving.
TEST_F(KvSingleInstanceTest, ForwardsTheArgumentListAndRefusesOversizedMessages)
{
    ASSERT_TRUE(m_root.createDirectory());
    Received received;
    KvSingleInstance first(m_folder);
    ASSERT_TRUE(first.acquire());
    first.startListening([&received](const std::vector<std::string>& arguments) { received.add(arguments); });

    const std::vector<std::string> arguments{"/home/me/My Disc.groove", "\"quoted\"", "-l", "/tmp/\xc3\xbc.groove", ""};
    KvSingleInstance second(m_folder);
    ASSERT_FALSE(second.acquire());
    ASSERT_TRUE(second.forwardArguments(arguments));
    ASSERT_TRUE(received.waitFor(1));
    EXPECT_EQ(received.get().front(), arguments);

    const auto socket_file = m_folder.getChildFile("instance.socket");
    EXPECT_FALSE(sendRaw(socket_file, KvSingleInstance::max_message_bytes + 1, "x"));
    // Too long for the sender too.
    EXPECT_FALSE(second.forwardArguments({std::string(KvSingleInstance::max_message_bytes, 'a')}));
    ASSERT_TRUE(second.forwardArguments({"/after.groove"}));
    ASSERT_TRUE(received.waitFor(2));
    const auto lists = received.get();
    ASSERT_EQ(lists.size(), 2U) << "the refused messages must not arrive";
    EXPECT_EQ(lists[1], std::vector<std::string>{"/after.groove"});
}

// Another user's process may not hand over a command line, even when it can
// reach the socket.
TEST_F(KvSingleInstanceTest, AnotherUsersCommandLineIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    ASSERT_TRUE(m_root.createDirectory());
    Received received;
    KvSingleInstance first(m_folder);
    ASSERT_TRUE(first.acquire());
    first.startListening([&received](const std::vector<std::string>& arguments) { received.add(arguments); });
    // Reachable for everyone, so that only the peer check stands in the way.
    ASSERT_EQ(::chmod(m_root.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ(::chmod(m_folder.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ(::chmod(m_folder.getChildFile("instance.socket").getFullPathName().toRawUTF8(), 0777), 0);

    const std::string body = KvSingleInstance::encode({"/foreign.groove"});
    const auto socket_file = m_folder.getChildFile("instance.socket");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(sendRaw(socket_file, static_cast<std::uint32_t>(body.size()), body) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the foreign peer was acknowledged (2: could not change user)";

    KvSingleInstance second(m_folder);
    ASSERT_FALSE(second.acquire());
    ASSERT_TRUE(second.forwardArguments({"/own.groove"}));
    ASSERT_TRUE(received.waitFor(1));
    EXPECT_EQ(received.get(), (std::vector<std::vector<std::string>>{{"/own.groove"}}));
}

// The wire form: every argument ends with a zero byte; a tail without one is
// not an argument.
TEST_F(KvSingleInstanceTest, DecodesOnlyTerminatedArguments)
{
    struct Row
    {
        std::string wire;
        std::vector<std::string> arguments;
    };
    const Row rows[] = {
        {std::string("a\0b c\0", 6), {"a", "b c"}},
        {std::string("\0", 1), {""}},
        {std::string("a\0tail", 6), {"a"}},
        {"", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(KvSingleInstance::decode(row.wire), row.arguments);
    EXPECT_EQ(KvSingleInstance::encode({"a", "b c"}), std::string("a\0b c\0", 6));
}
} // namespace
