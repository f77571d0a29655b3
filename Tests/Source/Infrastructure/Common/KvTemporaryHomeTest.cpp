#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "Source/Infrastructure/Common/KvTemporaryHome.h"

namespace
{
// A program killed in a test leaves its instance socket in the home; the home
// must still go completely, or every such test leaves a folder behind.
TEST(KvTemporaryHomeTest, GoesCompletelyEvenWithASocketLeftInIt)
{
    juce::File home_folder;
    {
        const KV::Test::KvTemporaryHome home;
        home_folder = home.home();
        const auto folder = home_folder.getChildFile(".cache/kelvane-instance");
        ASSERT_TRUE(folder.createDirectory().wasOk());
        ASSERT_TRUE(folder.getChildFile("instance.lock").create().wasOk());
        const auto path = folder.getChildFile("instance.socket").getFullPathName().toStdString();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.c_str(), path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        ASSERT_TRUE(bound) << std::strerror(errno);
    }
    EXPECT_FALSE(home_folder.exists()) << home_folder.getFullPathName();
}
} // namespace
