#pragma once

#include <JuceHeader.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Components/Presets/detail/KvPresetItem.h"
#include "Source/Components/Presets/KvProjectSettingsDocumentFixture.h"

namespace KV::Test
{
inline const char* const GoldenPresetId = "00112233445566778899aabbccddeeff";

// A user preset item named `name` at `position` with the settings of
// fillProjectSettings, built without the preset cache.
inline KV::Preset::KvPresetItem::Ptr makeFilledItem(const std::string& name, const std::string& id_text,
                                                    int position)
{
    auto item = std::make_shared<KV::Preset::KvPresetItem>();
    fillProjectSettings(item->getSettings());
    // Not part of a preset document: keep the default so a read-back compares equal.
    setStored(item->getSettings().m_layout_settings.m_groove_settings.m_minimum_width,
              KV::Data::KvProjectSettings().m_layout_settings.m_groove_settings.m_minimum_width.get());
    auto preset = std::make_shared<KV::Preset::KvPreset>(name);
    preset->setId(KV::Util::KvUuid(juce::String(id_text)));
    preset->setPositionIndex(position);
    item->setPresetPtr(preset);
    return item;
}

// Settings that differ from the defaults only in values every check accepts,
// so they survive a checked assignment.
inline KV::Data::KvProjectSettings validChangedSettings()
{
    KV::Data::KvProjectSettings settings;
    auto& pitch = settings.m_layout_settings.m_pitch_control_settings;
    setStored(pitch.m_auto_echo, !pitch.m_auto_echo.get());
    setStored(pitch.m_automation_enabled, !pitch.m_automation_enabled.get());
    return settings;
}

// The preset document of makeFilledItem("A", GoldenPresetId, 1000), written
// out by hand: the envelope of a preset file around the settings object of
// the settings fixture, moved one level deeper.
inline std::string goldenPresetDocument(const std::string& name = "A", const std::string& id_text = GoldenPresetId,
                                        const std::string& position = "1000")
{
    std::vector<std::string> lines;
    std::istringstream settings(projectSettingsDocument("settings"));
    for (std::string line; std::getline(settings, line);)
        lines.push_back(line);

    std::string text = "{\n"
                       "    \"preset\": {\n"
                       "        \"cereal_class_version\": 200,\n"
                       "        \"preset_data\": {\n"
                       "            \"ptr_wrapper\": {\n"
                       "                \"id\": 2147483649,\n"
                       "                \"data\": {\n"
                       "                    \"cereal_class_version\": 200,\n"
                       "                    \"preset_name\": \"" +
                       name +
                       "\",\n"
                       "                    \"description\": \"\",\n"
                       "                    \"id\": \"" +
                       id_text +
                       "\",\n"
                       "                    \"position_index\": " +
                       position +
                       "\n"
                       "                }\n"
                       "            }\n"
                       "        },\n";
    // Inner lines of the settings document: from its member line to its
    // closing brace, one level deeper.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        text += "    " + lines[i] + (i + 2 < lines.size() ? "\n" : "");
    return text + "\n    }\n}";
}

// Replaces the first occurrence of `from`; the text unchanged when absent.
inline std::string replacedFirst(std::string text, const std::string& from, const std::string& to)
{
    if (const auto at = text.find(from); at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

inline void writeTextFile(const juce::File& file, const std::string& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData(text.data(), text.size());
}

inline std::string readTextFile(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}
} // namespace KV::Test
