#pragma once

#include <JuceHeader.h>

#include <cstdint>

#include "Components/FileHandlers/ProjectFiles/KvMasterFileCheck.h"
#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::Data
{
class KvApplicationSettings;
class KvProjectData;
class KvProjectSettings;
class KvSide;
} // namespace KV::Data

namespace KV::ProjectHandling
{
// The home of the open project: its records, its working directory and the
// application settings. Found in the interface registry. The records are
// handed out only through the project-data access (KvProjectDataLock::getAccess),
// which checks the caller's lock first; the accessors themselves check nothing.
class KvIProjectHandler : public Interfaceable, public InterfaceClass<KvIProjectHandler>
{
public:
    ~KvIProjectHandler() override = default;

    // The open project file's name (after the last "/"); empty for a new project.
    virtual juce::String getProjectFileName() = 0;
    // The file of that name inside the working directory.
    virtual juce::File getFile(const juce::String& file_name) = 0;
    // A track's master file of that name as the master checks take it: the
    // file inside the working directory and what Kelvane wrote under the
    // name. Never raises. Called under a project-data lock, by several
    // threads at once.
    virtual KvMasterFileCheck::Master getMasterFile(const juce::String& file_name) const = 0;
    // The working directory's folder for the groove and preview data of sides
    // not in use; none (an empty file) while there is no working directory.
    virtual juce::File getSideDataFolder() const = 0;
    // Bytes of all files under the working directory.
    virtual std::int64_t getWorkingDirectorySize() = 0;
    // Deletes the file of that name from the working directory.
    virtual void deleteFile(const juce::String& file_name) = 0;
    // Empties the application's folder of temporary projects.
    virtual void purgeTemporaryProjectFolder() = 0;
    // Replaces the project by a new empty one with the default preset's
    // settings. The caller holds the project-data write lock.
    virtual void projectNew() = 0;
    // The sides' memory estimates added up, in bytes.
    virtual std::int64_t getUsedMemorySize() const = 0;
    virtual int getNumSides() const = 0;
    // Writes the application settings file. The caller holds the project-data lock.
    virtual void writeApplicationSettingsFile() = 0;
    // Reads the application settings file; one that cannot be read is
    // written anew from the settings in memory.
    virtual void loadApplicationSettings() = 0;
    // The open project file itself; empty for a new project.
    virtual juce::File getProjectFile() = 0;

    virtual KV::Data::KvProjectData& getProjectData() = 0;
    virtual const KV::Data::KvProjectData& getProjectDataConst() const = 0;
    virtual KV::Data::KvProjectSettings& getProjectSettings() = 0;
    virtual const KV::Data::KvProjectSettings& getProjectSettingsConst() const = 0;
    virtual KV::Data::KvApplicationSettings& getApplicationSettings() = 0;
    virtual const KV::Data::KvApplicationSettings& getApplicationSettingsConst() const = 0;

    // The side at the current side index (std::out_of_range when none).
    virtual KV::Data::KvSide& getCurrentSide() = 0;
    virtual const KV::Data::KvSide& getCurrentSideConst() const = 0;
    virtual int getCurrentSideIndex() const = 0;
    // Stores the index limited to the sides there are (below 0 becomes 0, at
    // or above the count the last index) and returns what it stored.
    virtual int setCurrentSideIndex(int index) = 0;
};
} // namespace KV::ProjectHandling
