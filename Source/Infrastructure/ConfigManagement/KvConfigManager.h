#pragma once

#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ConfigManagement/KvIConfigManager.h"

#include <map>
#include <mutex>

namespace KV::Config
{
class KvConfigManager : public KvIConfigManager
{
public:
    // Builds all configuration items, then closes item registration.
    KvConfigManager();
    ~KvConfigManager() override;

    KvConfigManager(const KvConfigManager&) = delete;
    KvConfigManager& operator=(const KvConfigManager&) = delete;

    // Initializing empties the value table; Running and Shutdown do nothing.
    void setRunLevel(Interfaceable::RunLevel level) override;
    // Sets the file (a missing file fails a check), empties the table and
    // reads the file's "key=value" lines into it.
    void setConfigFilename(juce::String name) override;
    // A key the file does not give fails a check. The forms with a default
    // below give the default instead: the developer file is optional and holds
    // only what a developer set, so an absent key is no fault there.
    bool retrieveConfigValue(std::string_view key, std::string& value) const override;
    std::string retrieveConfigValueString(std::string_view key, std::string_view default_value) const override;
    // std::stoi of the value; its exceptions reach the caller.
    int retrieveConfigValueInt(std::string_view key, int default_value) const override;
    // True for "1", "on", "true" and "yes" in any letter case; other text false.
    bool retrieveConfigValueBool(std::string_view key, bool default_value) const override;

    // Finds the "Builds" folder above the executable and names
    // "Builds/config.cfg" in the folder that holds it.
    bool locateDeveloperConfigFile();
    bool locateDeveloperConfigFile(const juce::File& start);
    void clearConfigValues();
    static void removeEnclosingQuotes(std::string& text);

    juce::File getConfigFilename() const;
    juce::File getWorkspaceRoot() const;
    const KvConfigItemDefinitions& getDefinitions() const { return m_definitions; }

private:
    void readConfigFile();
    // The value of the key, when the file gave it.
    bool findConfigValue(std::string_view key, std::string& value) const;

    // Destroyed after the items: once they have left the registry, a manager
    // made later can register its own.
    struct RegistrationReopener
    {
        ~RegistrationReopener() { getConfigItems().reopenRegistrationWhenEmpty(); }
    };

    RegistrationReopener m_registration_reopener;
    KvConfigItemDefinitions m_definitions;
    juce::File m_config_filename;
    juce::File m_workspace_root;
    mutable std::mutex m_values_mutex;
    std::map<std::string, std::string, std::less<>> m_config_values;
};
} // namespace KV::Config
