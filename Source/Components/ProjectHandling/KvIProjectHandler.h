#pragma once

#include <JuceHeader.h>

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::ProjectHandling
{
// The project handler as the project data sees it: the files of the open
// project's working directory. Found in the interface registry.
class KvIProjectHandler : public Interfaceable, public InterfaceClass<KvIProjectHandler>
{
public:
    ~KvIProjectHandler() override = default;

    // The file of that name inside the working directory; it need not exist.
    virtual juce::File getFile(const juce::String& file_name) = 0;
    // Deletes the file of that name from the working directory.
    virtual void deleteFile(const juce::String& file_name) = 0;
};
} // namespace KV::ProjectHandling
