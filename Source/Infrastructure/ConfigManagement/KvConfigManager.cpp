/*
 * Loads an optional developer file of key=value lines into a table and answers lookups by text
 * key, converting the text to an integer or boolean on each call. setConfigFilename() stores a
 * path and loads it at once, while locateDeveloperConfigFile() only stores the paths it finds. The
 * file is parsed into a local map that replaces the table under the lock, so a reader never sees a
 * half-read file. The mutex guards the table alone, not the stored paths.
 */
#include "Infrastructure/ConfigManagement/KvConfigManager.h"

#include "Logging/KvLog.h"
#include "Platform/ExecutablePath.h"
#include "Utilities/KvAssertUtils.h"

#include <algorithm>
#include <cctype>

namespace KV::Config
{
KvConfigManager::KvConfigManager()
{
    // The members are built before this body runs, so the items in m_definitions have had their
    // chance to register. An item made later is refused.
    getConfigItems().closeRegistration();
}

KvConfigManager::~KvConfigManager() = default;

void KvConfigManager::setRunLevel(Interfaceable::RunLevel level)
{
    switch (level)
    {
    case Interfaceable::RunLevel::Initializing:
        clearConfigValues();
        break;
    case Interfaceable::RunLevel::Running:
    case Interfaceable::RunLevel::Shutdown:
        break;
    default:
        KV_ASSERT(!"Unknown Interfaceable state");
        break;
    }
}

void KvConfigManager::setConfigFilename(juce::String name)
{
    m_config_filename = juce::File(name);
    KV_ASSERT(m_config_filename.existsAsFile());
    // readConfigFile() leaves the table alone when the file is missing, so without this the values
    // of the previous file would survive.
    clearConfigValues();
    readConfigFile();
}

void KvConfigManager::readConfigFile()
{
    if (!m_config_filename.existsAsFile())
        return;

    juce::StringArray lines;
    m_config_filename.readLines(lines);

    std::map<std::string, std::string, std::less<>> values;
    for (const auto& raw_line : lines)
    {
        const auto line = raw_line.trim();
        if (line.isEmpty() || line.startsWithChar('#') || line.startsWithChar(';'))
            continue;
        const int separator = line.indexOfChar('=');
        // Covers both a line without '=' (-1) and one with an empty key (0). The split is at the
        // first '=', so "a=b=c" gives key "a" and value "b=c".
        if (separator <= 0)
            continue;
        const std::string key = line.substring(0, separator).trim().toStdString();
        std::string value = line.substring(separator + 1).trim().toStdString();
        // Runs after the trim, so quotes can keep blanks at the ends of a value.
        removeEnclosingQuotes(value);
        // When a key occurs twice, the later line wins.
        values.insert_or_assign(key, value);
    }

    KV_LOG(Info, Config, "Developer configuration read: " << m_config_filename.getFullPathName().toStdString()
                                                           << " (" << static_cast<int>(values.size()) << " values)");
    std::lock_guard lock(m_values_mutex);
    m_config_values = std::move(values);
}

bool KvConfigManager::findConfigValue(std::string_view key, std::string& value) const
{
    // Cuts the key at its first null character, so a view that counts a terminator still matches;
    // without one, find() gives npos and the whole key is used.
    const std::string_view name = key.substr(0, key.find('\0'));
    std::lock_guard lock(m_values_mutex);
    const auto it = m_config_values.find(name);
    if (it == m_config_values.end())
        return false;
    value = it->second;
    return true;
}

bool KvConfigManager::retrieveConfigValue(std::string_view key, std::string& value) const
{
    const bool key_exists = findConfigValue(key, value);
    KV_ASSERT(key_exists && "Config item does not exist.");
    return key_exists;
}

std::string KvConfigManager::retrieveConfigValueString(std::string_view key, std::string_view default_value) const
{
    std::string result(default_value);
    std::string value;
    // An empty value counts as absent: both key= and key="" give the default.
    if (findConfigValue(key, value) && !value.empty())
        result = value;
    return result;
}

int KvConfigManager::retrieveConfigValueInt(std::string_view key, int default_value) const
{
    std::string value;
    // std::stoi stops at the first character that is no digit, so "12ms" gives 12, whereas "ms"
    // throws.
    if (findConfigValue(key, value) && !value.empty())
        return std::stoi(value, nullptr, 10);
    return default_value;
}

bool KvConfigManager::retrieveConfigValueBool(std::string_view key, bool default_value) const
{
    std::string value;
    if (!findConfigValue(key, value) || value.empty())
        return default_value;
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value == "1" || value == "on" || value == "true" || value == "yes";
}

bool KvConfigManager::locateDeveloperConfigFile()
{
    return locateDeveloperConfigFile(juce::File(juce::String(Orlisk::Lib::Platform::getExecutablePath())));
}

bool KvConfigManager::locateDeveloperConfigFile(const juce::File& start)
{
    // The walk also ends at a path that does not exist: an empty path is its
    // own parent and never the root.
    juce::File folder = start;
    // From /w/Builds/bin/app the walk stops at /w/Builds, and the step after it gives /w as the
    // workspace root. Without a "Builds" folder it stops at the file system root, whose parent is
    // itself, and the check below reports failure. A "Builds" folder directly under the root is
    // refused in the same way.
    while (folder.exists() && folder.getFileName() != "Builds" && !folder.isRoot())
        folder = folder.getParentDirectory();
    folder = folder.getParentDirectory();

    if (!folder.exists() || folder.isRoot())
    {
        KV_LOG(Info, Config, "Workspace root not found");
        return false;
    }
    m_workspace_root = folder;
    m_config_filename = folder.getChildFile("Builds/config.cfg");
    return true;
}

void KvConfigManager::clearConfigValues()
{
    std::lock_guard lock(m_values_mutex);
    m_config_values.clear();
}

void KvConfigManager::removeEnclosingQuotes(std::string& text)
{
    // A lone quote is both first and last character, so it is handled apart from the pair. Text
    // with a quote at one end only stays unchanged.
    if (text == "\"")
        text.clear();
    else if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
}

juce::File KvConfigManager::getConfigFilename() const
{
    return m_config_filename;
}

juce::File KvConfigManager::getWorkspaceRoot() const
{
    return m_workspace_root;
}
} // namespace KV::Config
