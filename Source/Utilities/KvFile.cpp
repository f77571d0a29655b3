#include "Utilities/KvFile.h"

#include "Platform/ExecutablePath.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/KvUtf8Text.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace KV::Util
{
namespace
{
// An XDG base folder: the variable when it holds an absolute path, otherwise
// the default below the home folder.
juce::File xdgFolder(const char* variable, const char* default_below_home)
{
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
        return juce::File(KvUtf8Text::toText(value));
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(default_below_home);
}

// A folder the user owns, that is a real folder and not a link.
bool isPrivateFolderOfUser(const juce::File& folder)
{
    struct stat info
    {
    };
    if (::lstat(folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    // No access for group or others either: the folder holds unpacked project data.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

juce::File createdFolder(const juce::File& folder)
{
    if (!folder.isDirectory())
    {
        const auto result = folder.createDirectory();
        KV_ASSERT(result.wasOk());
    }
    return folder;
}
} // namespace

juce::File KvFile::getApplicationPath(ApplicationPathType type)
{
    switch (type)
    {
    case ApplicationPathType::ApplicationData:
        return getApplicationDataDirectory();
    case ApplicationPathType::ExecutableFile:
        return getExecutableFile();
    case ApplicationPathType::UserData:
        return getUserDataDirectory();
    case ApplicationPathType::UserHome:
        return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    case ApplicationPathType::UserDesktop:
        return juce::File::getSpecialLocation(juce::File::userDesktopDirectory);
    case ApplicationPathType::Help:
        return getHelpDirectory();
    case ApplicationPathType::WorkspaceRoot:
        return getWorkspaceRoot();
    case ApplicationPathType::TempData:
        return getTempDataDirectory();
    case ApplicationPathType::UserPresets:
        return getUserPresetsDirectory();
    case ApplicationPathType::FactoryPresets:
        return getFactoryPresetsDirectory();
    }
    KV_ASSERT(!"Not handled application path type");
    return {};
}

juce::File KvFile::getApplicationDataDirectory()
{
    // Installed read-only data lies next to the executable's installation
    // (<prefix>/bin/kelvane -> <prefix>/share/Kelvane).
    const auto executable = getExecutableFile();
    if (executable != juce::File())
    {
        const auto installed =
            executable.getParentDirectory().getParentDirectory().getChildFile("share").getChildFile(AppIdentifier);
        if (installed.isDirectory())
            return installed;
    }
    const auto user = xdgFolder("XDG_DATA_HOME", ".local/share").getChildFile(AppIdentifier);
    if (user.isDirectory())
        return user;
    // Normal on a fresh machine: the callers do without it.
    return {};
}

juce::File KvFile::getExecutableFile()
{
    const std::string path = Orlisk::Lib::Platform::getExecutablePath();
    if (path.empty())
        return {};
    return juce::File(KvUtf8Text::toText(path));
}

juce::File KvFile::getUserDataDirectory()
{
    return createdFolder(xdgFolder("XDG_DATA_HOME", ".local/share").getChildFile(AppIdentifier));
}

juce::File KvFile::getTempDataDirectory()
{
    const auto folder = xdgFolder("XDG_CACHE_HOME", ".cache").getChildFile(BundleIdentifier);
    if (!folder.exists() && !folder.isSymbolicLink())
    {
        // Created private from the start (no moment with the umask's
        // permissions); the mode is set again in case the umask took bits away.
        const auto parent = folder.getParentDirectory().createDirectory();
        KV_ASSERT(parent.wasOk());
        const auto path = folder.getFullPathName();
        if (::mkdir(path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            KV_ASSERT(!"Temporary data directory could not be created.");
        else if (::chmod(path.toRawUTF8(), 0700) != 0)
            KV_ASSERT(!"Temporary data directory could not be made private.");
    }
    // Project data is unpacked and deleted here: never through a link or in a
    // folder of another user.
    if (!isPrivateFolderOfUser(folder))
    {
        KV_ASSERT(!"Temporary data directory is not a private folder of the user.");
        return {};
    }
    return folder;
}

juce::File KvFile::getWorkspaceRoot()
{
    juce::File f = getExecutableFile();
    juce::String name;
    while (f.exists() && !f.isRoot() && name != "Builds")
    {
        name = f.getFileName();
        f = f.getParentDirectory();
    }
    if (f.isRoot() || !f.exists())
        return {};
    return f;
}

juce::File KvFile::getUserPresetsDirectory()
{
    const auto folder = getUserDataDirectory().getChildFile("UserPresets");
    if (!folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::File KvFile::getHelpDirectory()
{
    // A missing folder is a missing help page, reported by whoever opens it.
    const auto data = getApplicationDataDirectory();
    return data == juce::File() ? juce::File() : data.getChildFile("Help");
}

juce::File KvFile::getFactoryPresetsDirectory()
{
    const auto data = getApplicationDataDirectory();
    return data == juce::File() ? juce::File() : data.getChildFile("FactoryPresets");
}

bool KvFile::isOutsideWorkspace()
{
    return getWorkspaceRoot() == juce::File();
}

juce::String KvFile::getDefaultApplicationPathDescription(const juce::File& folder)
{
    // The user's data folder first: with nothing installed it is also the
    // application data folder, and it is the user's, not the system's.
    if (folder == getApplicationPath(ApplicationPathType::UserData))
        return "User Application Data Directory";
    if (folder == getApplicationPath(ApplicationPathType::ApplicationData))
        return "System Application Data Directory";
    if (folder == getApplicationPath(ApplicationPathType::TempData))
        return "User Temporary Data Directory";
    if (folder == getApplicationPath(ApplicationPathType::UserHome))
        return "User Home Directory";
    if (folder == getApplicationPath(ApplicationPathType::UserDesktop))
        return "User Desktop";
    KV_ASSERT(!"Not handled application path type");
    return {};
}

juce::File KvFile::getStartCookieFile()
{
    const auto folder = getTempDataDirectory();
    return folder == juce::File() ? juce::File() : folder.getChildFile(StartCookieFilename);
}

void KvFile::createStartCookie()
{
    const auto cookie = getStartCookieFile();
    if (cookie != juce::File() && !cookie.exists())
        cookie.create();
}

bool KvFile::existsStartCookie()
{
    const auto cookie = getStartCookieFile();
    return cookie != juce::File() && cookie.existsAsFile();
}
} // namespace KV::Util
