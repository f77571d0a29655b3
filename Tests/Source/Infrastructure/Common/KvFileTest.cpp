#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Support/KvLogCapture.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Utilities/KvFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    KV::Test::KvLogCapture log;
    // Nothing installed and no user data yet: the data folder is missing. A
    // missing help folder is a missing help page, which its opener reports,
    // not a failed assertion.
    EXPECT_EQ(KvFile::getApplicationPath(Type::Help), juce::File());
    EXPECT_FALSE(log.contains("Application data directory not found."));
    EXPECT_EQ(KvFile::getApplicationPath(Type::ApplicationData), juce::File());
    EXPECT_EQ(KvFile::getApplicationPath(Type::FactoryPresets), juce::File());
    EXPECT_TRUE(log.contains("Application data directory not found."));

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
    EXPECT_EQ(KvFile::getTempDataDirectory(), juce::File());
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

TEST_F(KvFileTest, UnknownKindAndDescriptions)
{
    KV::Test::KvLogCapture log;
    EXPECT_EQ(KvFile::getApplicationPath(static_cast<Type>(10)), juce::File());
    EXPECT_TRUE(log.contains("Not handled application path type"));

    EXPECT_EQ(KvFile::getDefaultApplicationPathDescription(home().getChildFile("Desktop")), "User Desktop");
    EXPECT_EQ(KvFile::getDefaultApplicationPathDescription(home()), "User Home Directory");
    EXPECT_EQ(KvFile::getDefaultApplicationPathDescription(KvFile::getTempDataDirectory()),
              "User Temporary Data Directory");
    // With nothing installed the user's data folder is also the application
    // data folder, which is tested first.
    EXPECT_EQ(KvFile::getDefaultApplicationPathDescription(KvFile::getUserDataDirectory()),
              "System Application Data Directory");
    log.clear();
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
