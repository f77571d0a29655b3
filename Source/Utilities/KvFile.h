#pragma once

#include "Utilities/KvEnumNames.h"

#include <JuceHeader.h>

#include <cstdint>
#include <string>

namespace KV::Util
{
// Every folder and fixed file name the application uses. On Linux the folders
// follow the XDG base directories:
//   ApplicationData  <executable's folder>/../share/Kelvane, else $XDG_DATA_HOME/Kelvane, if it exists
//   UserData         $XDG_DATA_HOME/Kelvane (default ~/.local/share/Kelvane), created
//   TempData         $XDG_CACHE_HOME/<BundleIdentifier> (default ~/.cache/...), created private (0700)
//   Help, FactoryPresets below ApplicationData; UserPresets below UserData (created)
// No state is kept: each call works the folder out anew.
class KvFile
{
public:
#define KV_APPLICATION_PATH_TYPE_LIST(X)                                                                          \
    X(ApplicationData, 0) X(ExecutableFile, 1) X(UserData, 2) X(UserHome, 3) X(UserDesktop, 4) X(Help, 5)          \
        X(WorkspaceRoot, 6) X(TempData, 7) X(UserPresets, 8) X(FactoryPresets, 9)
    KV_MEMBER_ENUM_CLASS(ApplicationPathType, std::int32_t, KV_APPLICATION_PATH_TYPE_LIST)
#undef KV_APPLICATION_PATH_TYPE_LIST

#define KV_DELETION_RESULT_LIST(X) X(Deleted, 0) X(DeletionFailed, 1) X(NotExisting, 2)
    KV_MEMBER_ENUM_CLASS(DeletionResult, std::int32_t, KV_DELETION_RESULT_LIST)
#undef KV_DELETION_RESULT_LIST

    static constexpr const char* AppIdentifier = "Kelvane";
    static constexpr const char* BundleIdentifier = "app.kelvane.Kelvane";
    static constexpr const char* ApplicationSettingsFilename = "app_settings.json";
    static constexpr const char* ProjectSettingsFilename = "settings.json";
    static constexpr const char* ProjectDataFilename = "data.json";
    static constexpr const char* ProjectMetadataFilename = "metadata.json";
    static constexpr const char* LegacyConfigFilename = "config.json";
    // Folder of the working directory for the data of sides not in use; never saved.
    static constexpr const char* SideDataFolderName = "side-data";
    static constexpr const char* AudioStateFilename = "audiostate.xml";
    static constexpr const char* StartCookieFilename = "start_cookie";

    // The folder or file of the kind; the empty file for an unknown kind (after
    // the assertion) and for a folder that is not there.
    // A file's full path, as log lines and error records name it.
    static std::string pathOf(const juce::File& file) { return file.getFullPathName().toStdString(); }
    static juce::File getApplicationPath(ApplicationPathType type);

    // Empty when the folder does not exist (normal on a fresh machine).
    static juce::File getApplicationDataDirectory();
    static juce::File getExecutableFile();
    static juce::File getUserDataDirectory();
    static juce::File getTempDataDirectory();
    static juce::File getWorkspaceRoot();
    static juce::File getUserPresetsDirectory();
    static juce::File getHelpDirectory();
    static juce::File getFactoryPresetsDirectory();
    static bool isOutsideWorkspace();

    // "User Application Data Directory", "System Application Data Directory",
    // "User Temporary Data Directory", "User Home Directory", "User Desktop";
    // the empty text (after the assertion) for any other folder.
    static juce::String getDefaultApplicationPathDescription(const juce::File& folder);

    // Deletes one entry (a folder only when empty, a link itself). Failures
    // raise the file or directory delete error when asked and the error
    // handler runs. Built with the error handler, in the infrastructure layer.
    static DeletionResult deleteFile(juce::File file, bool reportError);

    // The start cookie exists while the application runs; found at start it
    // tells that the last run did not end normally.
    static void createStartCookie();
    static bool existsStartCookie();
    static void deleteStartCookie();

private:
    static juce::File getStartCookieFile();
};
} // namespace KV::Util
