#pragma once

#include <JuceHeader.h>

#include <cstdint>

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
// The project handler as the project data sees it: the files of the open
// project's working directory, and the records it owns. Found in the
// interface registry. The records are handed out only through the
// project-data access (KvProjectDataLock::getAccess).
class KvIProjectHandler : public Interfaceable, public InterfaceClass<KvIProjectHandler>
{
public:
    ~KvIProjectHandler() override = default;

    // The file of that name inside the working directory; it need not exist.
    virtual juce::File getFile(const juce::String& file_name) = 0;
    // Deletes the file of that name from the working directory.
    virtual void deleteFile(const juce::String& file_name) = 0;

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

    // The sides' memory estimates added up, in bytes.
    virtual std::int64_t getUsedMemorySize() const = 0;
};
} // namespace KV::ProjectHandling
