#pragma once

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

#include <JuceHeader.h>

#include <string>
#include <string_view>

namespace KV::Config
{
// The configuration service: owns the numbered configuration items and the
// developer configuration values (text values under text keys).
class KvIConfigManager : public Interfaceable, public InterfaceClass<KvIConfigManager>
{
public:
    ~KvIConfigManager() override = default;

    void setRunLevel(Interfaceable::RunLevel level) override = 0;
    // Names the developer configuration file and reads its values.
    virtual void setConfigFilename(juce::String name) = 0;
    virtual bool retrieveConfigValue(std::string_view key, std::string& value) const = 0;
    virtual std::string retrieveConfigValueString(std::string_view key, std::string_view default_value) const = 0;
    virtual int retrieveConfigValueInt(std::string_view key, int default_value) const = 0;
    virtual bool retrieveConfigValueBool(std::string_view key, bool default_value) const = 0;
};
} // namespace KV::Config
