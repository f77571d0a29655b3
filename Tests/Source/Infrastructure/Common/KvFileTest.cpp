#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Utilities/KvFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <thread>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using KV::Util::KvFile;
using Type = KvFile::ApplicationPathType;

class KvFileTest : public ::testing::Test
{
protected:
    KV::Test::KvTemporaryHome m_home;
    juce::File home() const { return m_home.home(); }
};

TEST_F(KvFileTest, PathKindsInAFreshHome)
{
    {
        KV::Test::KvFailedCheckRecorder checks;
        // Nothing installed and no user data yet: the data folder is missing,
        // which on a fresh machine is normal and no failed check.
        EXPECT_EQ(KvFile::getApplicationPath(Type::ApplicationData), juce::File());
        EXPECT_EQ(KvFile::getApplicationPath(Type::Help), juce::File());
        EXPECT_EQ(KvFile::getApplicationPath(Type::FactoryPresets), juce::File());
        EXPECT_EQ(checks.expressions(), std::vector<std::string>{});
    }

    const auto data = home().getChildFile(".local/share/Kelvane");
    const auto cache = home().getChildFile(".cache/app.kelvane.Kelvane");
    struct Case
    {
        Type type;
        juce::File expected;
        bool created;
    };
    const std::vector<Case> cases{
        {Type::UserData, data, true},
        {Type::UserHome, home(), false},
        {Type::UserDesktop, home().getChildFile("Desktop"), false},
        {Type::TempData, cache, true},
        {Type::UserPresets, data.getChildFile("UserPresets"), true},
        {Type::ExecutableFile, juce::File("/proc/self/exe").getLinkedTarget(), false},
        // The test program lies in no tree with a "Builds" folder.
        {Type::WorkspaceRoot, juce::File(), false},
    };
    for (const auto& c : cases)
    {
        const auto path = KvFile::getApplicationPath(c.type);
        EXPECT_EQ(path, c.expected) << KV::Enum::name(c.type);
        if (c.created)
        {
            EXPECT_TRUE(path.isDirectory()) << KV::Enum::name(c.type);
        }
    }
    EXPECT_TRUE(KvFile::isOutsideWorkspace());

    // The temporary folder is private to the user.
    struct stat info{};
    ASSERT_EQ(::stat(cache.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Once the user data folder exists it serves as the application data folder.
    EXPECT_EQ(KvFile::getApplicationDataDirectory(), data);
    EXPECT_EQ(KvFile::getHelpDirectory(), data.getChildFile("Help"));
    EXPECT_EQ(KvFile::getFactoryPresetsDirectory(), data.getChildFile("FactoryPresets"));
}

TEST_F(KvFileTest, XdgVariablesChooseTheFolders)
{
    const auto data = home().getChildFile("xdg-data");
    const auto cache = home().getChildFile("xdg-cache");
    KV::Test::KvTemporaryHome::setVariable("XDG_DATA_HOME", data.getFullPathName());
    KV::Test::KvTemporaryHome::setVariable("XDG_CACHE_HOME", cache.getFullPathName());
    EXPECT_EQ(KvFile::getUserDataDirectory(), data.getChildFile("Kelvane"));
    EXPECT_EQ(KvFile::getTempDataDirectory(), cache.getChildFile("app.kelvane.Kelvane"));
    // A relative value is not a base folder: the default applies.
    KV::Test::KvTemporaryHome::setVariable("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(KvFile::getTempDataDirectory(), home().getChildFile(".cache/app.kelvane.Kelvane"));
}

TEST_F(KvFileTest, TemporaryFolderThatIsALinkIsRefused)
{
    const auto elsewhere = home().getChildFile("elsewhere");
    elsewhere.createDirectory();
    home().getChildFile(".cache").createDirectory();
    const auto link = home().getChildFile(".cache/app.kelvane.Kelvane");
    ASSERT_TRUE(elsewhere.createSymbolicLink(link, true));

    KV::Test::KvLogCapture log;
    // Every use of the folder refuses it.
    const KV::Test::KvExpectedFailedChecks expected("Temporary data directory is not a private folder of the user.");
    EXPECT_EQ(KvFile::getTempDataDirectory(), juce::File());
    EXPECT_TRUE(log.contains("Temporary data directory is not a private folder of the user."));
    KvFile::createStartCookie();
    EXPECT_FALSE(elsewhere.getChildFile("start_cookie").exists());
    EXPECT_FALSE(KvFile::existsStartCookie());
}

// An existing folder that group or others may enter is not used, and one
// made under a permissive umask is private all the same.
TEST_F(KvFileTest, TemporaryFolderOpenToOthersIsRefused)
{
    const auto folder = home().getChildFile(".cache/app.kelvane.Kelvane");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0750), 0);
    KV::Test::KvLogCapture log;
    {
        const KV::Test::KvExpectedFailedChecks expected("Temporary data directory is not a private folder of the user.");
        EXPECT_EQ(KvFile::getTempDataDirectory(), juce::File());
    }
    EXPECT_TRUE(log.contains("Temporary data directory is not a private folder of the user."));

    ASSERT_TRUE(folder.deleteRecursively());
    const auto previous = ::umask(0);
    const auto made = KvFile::getTempDataDirectory();
    ::umask(previous);
    EXPECT_EQ(made, folder);
    struct stat info{};
    ASSERT_EQ(::stat(folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

namespace
{
// Makes every change of permissions fail in this process from now on (as
// for a user who may create the folder but not change its mode). False when
// the kernel does not allow the filter.
bool denyPermissionChanges()
{
#if defined(__x86_64__)
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offsetof(seccomp_data, arch))),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offsetof(seccomp_data, nr))),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_chmod, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmodat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmod, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    return false;
#endif
}
} // namespace

// The folder is private from the moment it exists: made with mode 0700, and
// the mode set again when the umask took the owner's bits away; a failed
// setting of the mode is reported.
TEST_F(KvFileTest, TemporaryFolderIsPrivateFromItsCreation)
{
    const auto folder = home().getChildFile(".cache/app.kelvane.Kelvane");
    auto modeOf = [&folder]
    {
        struct stat info{};
        return ::stat(folder.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 0777) : 01000u;
    };

    // A umask that leaves the owner nothing. The cache folder exists, as in
    // any home: made under that umask, only root could enter it.
    ASSERT_TRUE(folder.getParentDirectory().createDirectory().wasOk());
    const auto previous = ::umask(0777);
    const auto made = KvFile::getTempDataDirectory();
    ::umask(previous);
    EXPECT_EQ(made, folder);
    EXPECT_EQ(modeOf(), 0700u);

    // A permissive umask in a process where the mode cannot be changed
    // afterwards: only a folder made 0700 is private. Exit code bits: 1 the
    // folder was refused, 2 the failed mode change went unreported; 64 the
    // filter was not available.
    ASSERT_TRUE(folder.deleteRecursively());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::umask(0);
        if (!denyPermissionChanges())
            ::_exit(64);
        KV::Test::KvLogCapture log;
        int code = KvFile::getTempDataDirectory() == folder ? 0 : 1;
        if (!log.contains("Temporary data directory could not be made private."))
            code |= 2;
        ::_exit(code);
    }
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1000 && ended == 0; ++i)
    {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0)
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the child did not end within 10 s";
    }
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 64)
        GTEST_SKIP() << "no system call filter here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(modeOf(), 0700u);
}

TEST_F(KvFileTest, UnknownKindAndDescriptions)
{
    KV::Test::KvLogCapture log;
    {
        const KV::Test::KvExpectedFailedChecks expected("Not handled application path type");
        EXPECT_EQ(KvFile::getApplicationPath(static_cast<Type>(10)), juce::File());
    }
    EXPECT_TRUE(log.contains("Not handled application path type"));

    EXPECT_EQ(KvFile::getDefaultApplicationPathDescription(home().getChildFile("Desktop")), "User Desktop");
    EXPECT_EQ(KvFile::getDefaultApplicationPathDescription(home()), "User Home Directory");
    EXPECT_EQ(KvFile::getDefaultApplicationPathDescription(KvFile::getTempDataDirectory()),
              "User Temporary Data Directory");
    // With nothing installed the user's data folder is also the application
    // data folder: it is still named as the user's.
    ASSERT_EQ(KvFile::getApplicationDataDirectory(), KvFile::getUserDataDirectory());
    EXPECT_EQ(KvFile::getDefaultApplicationPathDescription(KvFile::getUserDataDirectory()),
              "User Application Data Directory");
    log.clear();
    const KV::Test::KvExpectedFailedChecks expected("Not handled application path type");
    EXPECT_EQ(KvFile::getDefaultApplicationPathDescription(home().getChildFile("other")), "");
    EXPECT_TRUE(log.contains("Not handled application path type"));
}

TEST_F(KvFileTest, DeleteFile)
{
    KV::Test::KvLogCapture log;
    const auto missing = home().getChildFile("missing");
    EXPECT_EQ(KvFile::deleteFile(missing, true), KvFile::DeletionResult::NotExisting);
    EXPECT_TRUE(log.contains("Cannot delete non-existing file: " + missing.getFullPathName().toStdString()));

    const auto empty = home().getChildFile("empty");
    empty.createDirectory();
    EXPECT_EQ(KvFile::deleteFile(empty, true), KvFile::DeletionResult::Deleted);
    EXPECT_TRUE(log.contains("Deleted directory successfully: " + empty.getFullPathName().toStdString()));
    EXPECT_FALSE(empty.exists());

    const auto file = home().getChildFile("file.txt");
    file.replaceWithText("x");
    EXPECT_EQ(KvFile::deleteFile(file, true), KvFile::DeletionResult::Deleted);
    EXPECT_TRUE(log.contains("Deleted file successfully: " + file.getFullPathName().toStdString()));

    // A link to a folder goes, the folder and its content stay.
    const auto full = home().getChildFile("full");
    full.getChildFile("inner.txt").create();
    const auto link = home().getChildFile("link");
    ASSERT_TRUE(full.createSymbolicLink(link, true));
    EXPECT_EQ(KvFile::deleteFile(link, true), KvFile::DeletionResult::Deleted);
    EXPECT_TRUE(full.getChildFile("inner.txt").existsAsFile());

    // Without the error handler nothing is raised.
    EXPECT_EQ(KvFile::deleteFile(full, true), KvFile::DeletionResult::DeletionFailed);
    EXPECT_TRUE(full.isDirectory());
}

TEST_F(KvFileTest, FailedDeletionRaisesTheDirectoryError)
{
    KV::Test::KvMessagingTestEnvironment environment;
    const auto full = home().getChildFile("full");
    full.getChildFile("inner.txt").create();

    EXPECT_EQ(KvFile::deleteFile(full, false), KvFile::DeletionResult::DeletionFailed);
    try
    {
        KvFile::deleteFile(full, true);
        FAIL() << "no error raised";
    }
    catch (const KV::ErrorHandling::KvError& error)
    {
        ASSERT_TRUE(error.getErrorData());
        EXPECT_EQ(error.getErrorData()->getErrorCode(), 102);
    }
    KV::ErrorHandling::KvErrorHandler::getErrorDataByCode(true, 102);
}

TEST_F(KvFileTest, StartCookie)
{
    EXPECT_FALSE(KvFile::existsStartCookie());
    KvFile::createStartCookie();
    EXPECT_TRUE(KvFile::existsStartCookie());
    EXPECT_TRUE(home().getChildFile(".cache/app.kelvane.Kelvane/start_cookie").existsAsFile());
    KvFile::createStartCookie();
    KvFile::deleteStartCookie();
    EXPECT_FALSE(KvFile::existsStartCookie());

    // A folder of that name is no cookie.
    home().getChildFile(".cache/app.kelvane.Kelvane/start_cookie").createDirectory();
    EXPECT_FALSE(KvFile::existsStartCookie());
}
