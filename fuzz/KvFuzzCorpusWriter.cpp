// Writes the seed corpora of the fuzz targets with the application's own
// writers: kv_fuzz_corpus <corpus folder>. Each target gets a few small
// valid files; the fuzzer mutates from there.
#include <JuceHeader.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Components/Presets/detail/KvPresetFileHandler.h"
#include "Components/Presets/detail/KvPresetSerializer.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Serialization/KvProjectDataSerializer.h"
#include "Components/ProjectData/Tracks/KvTrack.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "KvFuzzEnvironment.h"
#include "KvFuzzRecordText.h"
#include "KvFuzzSeeds.h"

namespace
{
using namespace KV::Data;

void writeSeed(const juce::File& folder, const juce::String& name, const std::string& bytes)
{
    folder.createDirectory();
    folder.getChildFile(name).replaceWithData(bytes.data(), bytes.size());
}

template <class Item, class Value>
void store(Item& item, const Value& value)
{
    item.getValueRef() = value;
}

void writeApplicationSettings(const juce::File& folder)
{
    const KV::Util::KvUuid preset_id(juce::String("5d7c1b2a3e4f40a18b9c0d1e2f3a4b5c"));
    KvApplicationSettings defaults;
    store(defaults.m_general_settings.m_project_preset_id, preset_id);
    writeSeed(folder, "default.json", KV::Fuzz::applicationSettingsText(defaults));

    KvApplicationSettings changed;
    auto& general = changed.m_general_settings;
    store(general.m_project_preset_id, preset_id);
    store(general.m_display_units, KvDisplayUnits::Imperial);
    store(general.m_studio_info, std::string("Studio <North>\nRoom 2 \xc3\x98"));
    store(general.m_window_size_width, 1280);
    store(general.m_window_position_x, -12);
    auto& issues = changed.m_export_settings.m_export_issue_settings;
    store(issues.m_export_issue_format, KvExportIssueFormat::Csv);
    store(issues.m_issue_level_filter, KvIssueFilter::ErrorsOnly);
    store(issues.m_export_issue_land, false);
    changed.m_recent_projects = {"/home/cut/one.groove", "/home/cut/two.groove"};
    writeSeed(folder, "changed.json", KV::Fuzz::applicationSettingsText(changed));
}

void writePresets(const juce::File& folder)
{
    using namespace KV::Preset;
    const auto texts = KvPresetFileHandler::getFactoryPresetTexts();
    int index = 0;
    for (const juce::String& text : texts)
    {
        KvPresetItem::Ptr item;
        if (KvPresetSerializer().loadFactoryPresetFromBinaryData(text, item) != FileStatus::Ok)
            continue;
        item->getPresetPtr()->setFactoryPreset(false);
        item->getPresetPtr()->setId(KV::Util::KvUuid(juce::String(KV::Fuzz::PresetId)));
        item->getPresetPtr()->setPositionIndex(1000 + index);
        item->getPresetPtr()->setDescription("Seed " + std::to_string(index));
        writeSeed(folder, "user_" + juce::String(index++) + ".preset", KvPresetSerializer::toDocument(*item));
    }
}

// The first byte picks the document, as the project documents target reads it.
std::string documentInput(KV::Fuzz::ProjectDocument document, const std::string& text)
{
    return std::string(1, static_cast<char>(document)) + text;
}

void writeProjectDocuments(const juce::File& folder)
{
    using KV::Fuzz::ProjectDocument;
    // Fixed ids and rate, so that the seeds only change with the formats.
    KV::Audio::KvSampleRateHandler::setSampleRate(48000.0);
    KvProjectMetadata metadata;
    store(metadata.m_project_id, KV::Util::KvUuid(juce::String("3f2504e04f8941d39a0c0305e82c3301")));
    store(metadata.m_project_preset_id, KV::Util::KvUuid(juce::String("9b2d5e1a7c3f4e8d8a6b1c2d3e4f5a6b")));
    store(metadata.m_project_title, std::string("Night Drive"));
    store(metadata.m_project_artist, std::string("Demo Band"));
    store(metadata.m_project_comments, std::string("cut at -1 dB; \"hot\"\nsecond line"));
    writeSeed(folder, "metadata.json", documentInput(ProjectDocument::Metadata, KV::Fuzz::metadataText(metadata)));

    KvProjectSettings settings;
    writeSeed(folder, "settings_default.json",
              documentInput(ProjectDocument::Settings, KV::Fuzz::projectSettingsText(settings)));
    store(settings.m_layout_settings.m_lathe_settings.m_pitch_computer, KvPitchComputer::Pitch18);
    store(settings.m_layout_settings.m_record_settings.m_record_layout, KvRecordLayout::Custom);
    writeSeed(folder, "settings_changed.json",
              documentInput(ProjectDocument::Settings, KV::Fuzz::projectSettingsText(settings)));

    // Tracks name master files that the working folder does not hold, so a
    // load reaches the audio reader and is refused there.
    std::vector<KvSide> sides(2);
    sides[0].addTrack(KvTrack("master_one.wav", "Opening", 0, 48000));
    sides[0].addTrack(KvTrack("master_two.wav", "Second", 1000, 96000));
    sides[1].addTrack(KvTrack("master_three.wav", "B1", 0, 24000));
    writeSeed(folder, "sides.json", documentInput(ProjectDocument::Sides, KV::Fuzz::sidesText(sides)));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const juce::File corpus = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    KV::Fuzz::KvFuzzEnvironment::get();
    writeApplicationSettings(corpus.getChildFile("application_settings"));
    writePresets(corpus.getChildFile("preset"));
    writeProjectDocuments(corpus.getChildFile("project_documents"));
    std::printf("%s: seed corpora written to %s\n", argv[0], corpus.getFullPathName().toRawUTF8());
    return 0;
}
