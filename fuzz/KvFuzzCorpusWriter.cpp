// Writes the seed corpora of the fuzz targets with the application's own
// writers: kv_fuzz_corpus <corpus folder>. Each target gets a few small
// valid files; the fuzzer mutates from there. Hostile inputs the readers
// refuse ("hostile-*") are written too, so every replay runs them.
#include <JuceHeader.h>

#include <atomic>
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
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "KvFuzzCorpusParts.h"
#include "KvFuzzEnvironment.h"
#include "KvFuzzMasterFile.h"
#include "KvFuzzProjectHandler.h"
#include "KvFuzzRecordText.h"
#include "KvFuzzSeeds.h"
#include "Source/Components/FileHandlers/ProjectFiles/KvZipFixture.h"
#include "Test/TestData/KvLegacyDocumentBuilder.h"
#include "Utilities/KvFile.h"

// Creates the folder if needed and replaces the whole file, so a second run overwrites a seed
// instead of appending to it; the seed writers of the program all end here. main calls one
// function per group of readers, each with its own corpus subfolder, then adds the hostile inputs
// to those same folders. Ids, folders, file times and sample rates are pinned before anything is
// serialized, so that a rewrite changes a seed only when its format changes. The sample rate is
// global state, so the writers that depend on it set it themselves.
void KV::Fuzz::writeSeed(const juce::File& folder, const juce::String& name, const std::string& bytes)
{
    folder.createDirectory();
    folder.getChildFile(name).replaceWithData(bytes.data(), bytes.size());
}

namespace
{
using namespace KV::Data;
using KV::Fuzz::writeSeed;

// Assigns through the item's value reference instead of a set call with change options and a
// source, and lets the assignment convert the value to the item's own type.
template <class Item, class Value>
void store(Item& item, const Value& value)
{
    item.getValueRef() = value;
}

// The default folders come from the home and temporary folders of the
// machine; fixed ones keep the seeds the same on every machine and run.
void fixFolders(KvApplicationSettings& settings)
{
    // Covers three default folders and three export paths. Each settings object that becomes a
    // seed goes through here before it is turned into text, the hostile ones included.
    auto& folders = settings.m_project_data_settings;
    store(folders.m_default_temp_data_directory, juce::File("/home/cut/.cache/app.kelvane.Kelvane"));
    store(folders.m_default_project_data_directory, juce::File("/home/cut"));
    store(folders.m_default_audio_data_directory, juce::File("/home/cut/Masters"));
    auto& exports = settings.m_export_settings;
    const juce::File desktop("/home/cut/Desktop");
    store(exports.m_export_preview_settings.m_export_path, desktop);
    store(exports.m_export_lathe_master_settings.m_export_path, desktop);
    store(exports.m_export_issue_settings.m_export_path, desktop);
}

// Two seeds: one with defaults apart from the pinned values, and one that changes an enumerator,
// text, numbers, a flag and a list, so the reader meets each kind of value away from its default.
void writeApplicationSettings(const juce::File& folder)
{
    const KV::Util::KvUuid preset_id(juce::String("5d7c1b2a3e4f40a18b9c0d1e2f3a4b5c"));
    KvApplicationSettings defaults;
    fixFolders(defaults);
    store(defaults.m_general_settings.m_project_preset_id, preset_id);
    writeSeed(folder, "default.json", KV::Fuzz::applicationSettingsText(defaults));

    KvApplicationSettings changed;
    fixFolders(changed);
    auto& general = changed.m_general_settings;
    store(general.m_project_preset_id, preset_id);
    store(general.m_display_units, KvDisplayUnits::Imperial);
    // Angle brackets, a line break and a two-byte UTF-8 character make the writer and the reader
    // deal with text that is not plain ASCII.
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

// Loads each factory preset, turns it into a user preset and writes it out again, so the seeds
// follow the application's current preset format.
void writePresets(const juce::File& folder)
{
    using namespace KV::Preset;
    const auto texts = KvPresetFileHandler::getFactoryPresetTexts();
    int index = 0;
    for (const juce::String& text : texts)
    {
        KvPresetItem::Ptr item;
        // A text that does not load is passed over without using up a number, so the files stay
        // numbered without gaps.
        if (KvPresetSerializer().loadFactoryPresetFromBinaryData(text, item) != FileStatus::Ok)
            continue;
        item->getPresetPtr()->setFactoryPreset(false);
        item->getPresetPtr()->setId(KV::Util::KvUuid(juce::String(KV::Fuzz::PresetId)));
        // The first preset gets position 1000, the description "Seed 0" and the name
        // user_0.preset. The index is raised only when the file name is made, so these three
        // agree.
        item->getPresetPtr()->setPositionIndex(1000 + index);
        item->getPresetPtr()->setDescription("Seed " + std::to_string(index));
        writeSeed(folder, "user_" + juce::String(index++) + ".preset", KvPresetSerializer::toDocument(*item));
    }
}

// Effect records get fresh random ids; fixed ones keep the seeds unchanged
// from one rewrite to the next.
void fixEffectIds(std::vector<KvSide>& sides)
{
    // One counter runs through all sides and tracks, so no two effects share an id. The order is
    // fixed: a side's own effects first, then those of its tracks.
    int number = 0;
    const auto fix = [&number](const KvAudioEffectsContainer& effects)
    {
        // Kinds without an effect are skipped and take no number. The first effect found gets 31
        // zeros and a 1, the tenth ends in 0a, since the number is hexadecimal and padded to 32
        // digits.
        for (const auto kind : KvAudioEffectsContainer::m_user_kinds)
            if (const auto effect = effects.getEffectBase(kind))
                store(effect->EffectId, KV::Util::KvUuid(juce::String::toHexString(++number).paddedLeft('0', 32)));
    };
    for (auto& side : sides)
    {
        fix(side.getEffectsContainerRefConst());
        for (auto& track : side.getTracksRef())
            fix(track.getEffectsContainerRefConst());
    }
}

// The first byte picks the document, as the project documents target reads it.
std::string documentInput(KV::Fuzz::ProjectDocument document, const std::string& text)
{
    // Built as a string of length 1, so that a document numbered 0 still adds its byte.
    return std::string(1, static_cast<char>(document)) + text;
}

// Writes one metadata seed, two settings seeds and one seed of sides, each with the leading byte
// that tells the target which reader to use.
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
    // Quotes and a line break have to be escaped in JSON, so this value covers that path in writer
    // and reader.
    store(metadata.m_project_comments, std::string("cut at -1 dB; \"hot\"\nsecond line"));
    writeSeed(folder, "metadata.json", documentInput(ProjectDocument::Metadata, KV::Fuzz::metadataText(metadata)));

    KvProjectSettings settings;
    // Written before the object is changed; the second settings seed reuses it and differs only in
    // the two values stored below.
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
    // Has to run after the tracks are added, as new tracks bring effect records of their own, and
    // before the text is made.
    fixEffectIds(sides);
    writeSeed(folder, "sides.json", documentInput(ProjectDocument::Sides, KV::Fuzz::sidesText(sides)));
}
// A document of the older format naming the fixed master files of the older
// project file target; the first release wrote "1.0.1", the next one "1.1.0".
juce::var olderProjectDocument(const juce::var& version)
{
    using namespace KV::Test;
    // Names and lengths come from the shared table, so the document matches the master files
    // written beside it in the bundles.
    const auto& [name_a, length_a] = KV::Fuzz::LegacyMasterFiles[0];
    const auto& [name_b, length_b] = KV::Fuzz::LegacyMasterFiles[1];
    KvLegacyProject project;
    // Kept as a var because the callers pass different types: a string such as "1.0.1" or the
    // integer 110.
    project.version = version;
    project.id = "0123456789abcdef0123456789abcdef";
    // Holds a two-byte character, so it goes through fromUTF8; JUCE's plain constructor expects
    // ASCII.
    project.title = juce::String::fromUTF8("Night Sessions \xc3\xa4");
    project.sample_rate = 44100.0;
    // Choices are given by name and the rest as numbers or flags, so a reader meets strings,
    // doubles and booleans in the same list.
    project.settings = {{"LayoutSettingsDisplayUnits", "LayoutSettingsDisplayUnitsMetric"},
                        {"LayoutSettingsInputSensitivity", -6.5},
                        {"LayoutSettingsVelocityCalibration", "LayoutSettingsVelocityCalibrationNAB"},
                        {"LayoutSettingsPeakVelocity", 10.0},
                        {"LayoutSettingsRecordLayout", "LayoutSettingsRecordLayoutSevenInch"},
                        {"LayoutSettingsLeadInStartDiameter", 172.5},
                        {"LayoutSettingsPlaybackSpeed", "LayoutSettingsPlaybackSpeed45"},
                        {"LayoutSettingsPitchControl", "LayoutSettingsPitchControlFixedPitch"},
                        {"LayoutSettingsDepthReduction", 0.01},
                        {"LayoutSettingsVMS80MinDepthReduction", 0.015},
                        {"LayoutSettingsBasicWidth", 0.06},
                        {"LayoutSettingsSafetyGroove", false},
                        {"AnalysisSettingsIssueSorting", "AnalysisSettingsIssueSortingRelevance"},
                        {"AnalysisSettingsIssueLevelFilter", "AnalysisSettingsIssueLevelFilterErrorsOnly"}};
    project.sides = {
        KvLegacySide{length_a, 0.42, true, -1.5,
                     {KvLegacyTrackEntry{name_a, length_a,
                                         {KvLegacyMarker{"Intro", 0, 100, true, 1.0},
                                          KvLegacyMarker{"Song", 100, 200, false, -2.0}}}}},
        KvLegacySide{length_b, 0.1, false, 3.0,
                     {KvLegacyTrackEntry{name_b, length_b, {KvLegacyMarker{"Outro", 50, 100, true, 0.5}}}}},
    };
    return toJson(project);
}

void writeOlderProjectFiles(const juce::File& folder)
{
    writeSeed(folder, "version_101.json", juce::JSON::toString(olderProjectDocument("1.0.1")).toStdString());
    writeSeed(folder, "version_110.json", juce::JSON::toString(olderProjectDocument(110)).toStdString());
}

// Zip members carry their file's time: a fixed one keeps the seeds unchanged.
void fixTimes(const juce::File& folder)
{
    // JUCE counts months from 0, so the 0 is January. The search is recursive, which also covers
    // files in subfolders.
    const juce::Time fixed(2024, 0, 1, 12, 0);
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true))
        file.setLastModificationTime(fixed);
}

// Returns the bytes with their length, zero bytes included; a file that cannot be read gives an
// empty string.
std::string contentOf(const juce::File& file)
{
    juce::MemoryBlock content;
    file.loadFileAsData(content);
    return {static_cast<const char*>(content.getData()), content.getSize()};
}

// Bundles: one saved by the application from a small project (its documents
// and master file, stored), one of the older format (deflated), and one with
// a member in a sub-folder.
void writeProjectBundles(const juce::File& folder)
{
    const juce::File scratch = KV::Fuzz::KvFuzzEnvironment::get().folder().getChildFile("bundle_seeds");
    // Clears what an earlier run may have left when it stopped before the cleanup at the end, so
    // no stray file gets into a bundle.
    scratch.deleteRecursively();
    scratch.createDirectory();
    {
        // The handler lives in its own block and is gone before the older bundles are made in the
        // same scratch folder.
        KV::Fuzz::KvFuzzProjectHandler handler;
        auto& files = handler.files();
        files.createWorkingDirectory();
        const juce::File directory = files.getWorkingDirectory();
        // Replaces the 48000 Hz that writeProjectDocuments set, since the rate is shared by the
        // whole program.
        KV::Audio::KvSampleRateHandler::setSampleRate(44100.0);
        auto& project = handler.getProjectData();
        store(project.getMetadataRef().m_project_id, KV::Util::KvUuid(juce::String("3f2504e04f8941d39a0c0305e82c3301")));
        store(project.getMetadataRef().m_project_preset_id,
              KV::Util::KvUuid(juce::String("9b2d5e1a7c3f4e8d8a6b1c2d3e4f5a6b")));
        store(project.getMetadataRef().m_project_title, std::string("Bundle Seed"));
        project.getSideRef(0).addTrack(KvTrack("master_one.wav", "Opening", 0, 200));
        fixEffectIds(project.getSidesRef());
        // The master file goes into the working directory under the track's name and with its
        // length of 200, so the saved bundle is complete.
        KV::Fuzz::writeMasterFile(directory.getChildFile("master_one.wav"), 200);
        {
            // The read lock covers only the writing of the documents and is released before the
            // bundle is saved.
            const KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessRead,
                                                              KV_SOURCE_LOCATION);
            files.writeProjectFile(lock.getAccess());
        }
        // Must come after the last file is written and before the bundle is built: writing sets a
        // new time, and the bundle takes over the time it finds.
        fixTimes(directory);
        std::atomic<double> progress{0.0};
        files.saveProjectBundle(scratch.getChildFile("saved.groove"), progress);
        writeSeed(folder, "saved.groove", contentOf(scratch.getChildFile("saved.groove")));
        files.deleteWorkingDirectory();
    }

    const juce::File older = scratch.getChildFile("older");
    older.createDirectory();
    // The zip calls below ask for config.json, master_a and master_b, so this constant and the
    // names in the master file table have to agree with those lists.
    older.getChildFile(KV::Util::KvFile::LegacyConfigFilename)
        .replaceWithText(juce::JSON::toString(olderProjectDocument("1.0.1")));
    for (const auto& master : KV::Fuzz::LegacyMasterFiles)
        KV::Fuzz::writeMasterFile(older.getChildFile(master.name), master.length);
    older.getChildFile("sub").createDirectory();
    older.getChildFile("sub").getChildFile("notes.txt").replaceWithText("side A: check the run-out\n");
    fixTimes(older);
    // Packs the named files with compression level 9 and stores each under the relative path
    // given, so "sub/notes.txt" keeps its folder part inside the bundle.
    const auto zip = [&](const juce::String& name, const juce::StringArray& members)
    {
        juce::ZipFile::Builder builder;
        for (const auto& member : members)
            builder.addFile(older.getChildFile(member), 9, member);
        const juce::File bundle = scratch.getChildFile(name);
        {
            // JUCE opens an existing file for appending, so the position is set to 0 and the rest
            // cut off. The inner block closes the stream before the bundle is read back.
            juce::FileOutputStream stream(bundle);
            stream.setPosition(0);
            stream.truncate();
            builder.writeToStream(stream, nullptr);
        }
        writeSeed(folder, name, contentOf(bundle));
    };
    zip("older.groove", {"config.json", "master_a", "master_b"});
    // Leaves out master_a and adds the member in a subfolder, while config.json is the same as in
    // the first bundle.
    zip("sub_folder.groove", {"config.json", "master_b", "sub/notes.txt"});
    scratch.deleteRecursively();
}

// The developer configuration as a developer writes it: comments, quoted and
// plain values, spaces around the separator.
void writeDeveloperConfiguration(const juce::File& folder)
{
    // Also holds a blank line, a line with nothing before the separator and a key with nothing
    // after it, so the fuzzer starts from those edge cases as well.
    writeSeed(folder, "config.cfg",
              "# Developer configuration\n"
              "KV_Cloud=\"/home/dev/Kelvane Cloud\"\n"
              "; test switches\n"
              "KV_RunUnattended = yes\n"
              "KV_Threads=4\n"
              "\n"
              "=no key\n"
              "KV_Empty=\n");
    // The same kind of file with CRLF line ends, where a reader that splits only at the line feed
    // would keep a carriage return in the value.
    writeSeed(folder, "crlf.cfg", "KV_Cloud=/data/cloud\r\nKV_Flag=on\r\n");
}

// Arguments separated by NUL bytes, as the command line target splits them.
void writeCommandLines(const juce::File& folder)
{
    // Each argument is followed by one zero byte and the last one is dropped, so {"song.groove"}
    // becomes 11 bytes with no separator. The byte is built with a length because "\0" as a
    // literal would add nothing.
    const auto line = [&](const juce::String& name, const std::vector<std::string>& arguments)
    {
        std::string bytes;
        for (const auto& argument : arguments)
            bytes += argument + std::string(1, '\0');
        // pop_back on an empty string is undefined, so an empty argument list is left as it is.
        if (!bytes.empty())
            bytes.pop_back();
        writeSeed(folder, name, bytes);
    };
    line("file.args", {"song.groove"});
    line("options.args", {"-l", "--set-config=dev.cfg", "x.groove", "-a", "throw_ex"});
    // The path contains a space and still counts as one argument, as only zero bytes separate
    // them.
    line("values.args", {"-C2,4", "-t", "start", "--project-filename", "/home/cut/B side.groove"});
}
// The text with the number after `key` replaced by `value`; unchanged when
// the key is missing.
std::string withValue(std::string text, const std::string& key, const std::string& value)
{
    // Finds the first match only, and the key must include the serializer's exact spacing after
    // the colon. If that spacing or the name changes, the text comes back valid and the seed is
    // hostile in name only.
    const auto start = text.find(key);
    if (start == std::string::npos)
        return text;
    const auto at = start + key.size();
    // Replaces up to the next comma, line end or closing brace, so "MinLand": 0.5, becomes
    // "MinLand": NaN, with the comma kept. Without such a character the replacement runs to the
    // end of the text. It suits numbers, not strings that hold a comma.
    return text.replace(at, text.find_first_of(",\n}", at) - at, value);
}

// Hostile inputs the readers refuse, kept beside the seeds so that every
// replay runs them: nesting far deeper than any document (the parsers
// descend one call per level), numbers that are not finite, a zero byte, an
// enumerator number that names nothing, and bundles with entries sharing one
// stretch of data, more data than a bundle holds, a member larger than any
// document or a name that is not UTF-8.
void writeHostileSeeds(const juce::File& corpus)
{
    using KV::Fuzz::ProjectDocument;
    using KV::Test::KvZipFixtureEntry;
    using KV::Test::writeZipFixture;
    // Deep enough to overflow any stack of the parsers' recursion.
    const std::string deep(100000, '[');
    // Made with a length, since a string built from the literal would stop at the zero and be
    // empty.
    const std::string zero(1, '\0');

    KvProjectSettings project_settings;
    const std::string settings_text = KV::Fuzz::projectSettingsText(project_settings);
    KvProjectMetadata metadata;
    const std::string metadata_text = KV::Fuzz::metadataText(metadata);
    const juce::File documents = corpus.getChildFile("project_documents");
    writeSeed(documents, "hostile-nesting", documentInput(ProjectDocument::Metadata, "{\"metadata\":" + deep));
    writeSeed(documents, "hostile-nan",
              documentInput(ProjectDocument::Settings, withValue(settings_text, "\"MinLand\": ", "NaN")));
    writeSeed(documents, "hostile-infinity",
              documentInput(ProjectDocument::Settings, withValue(settings_text, "\"PeakVelocity\": ", "-Infinity")));
    // A complete document, then the zero byte, then an open brace: a reader that stops at the zero
    // sees valid text, one that reads on finds trailing data.
    writeSeed(documents, "hostile-zero-byte", documentInput(ProjectDocument::Metadata, metadata_text + zero + "{"));

    KvApplicationSettings application;
    fixFolders(application);
    const std::string application_text = KV::Fuzz::applicationSettingsText(application);
    const juce::File settings = corpus.getChildFile("application_settings");
    writeSeed(settings, "hostile-nesting", "{\"application_settings\":" + deep);
    // Starts from valid settings and changes one number, so nothing else in the document gives a
    // reason to refuse it.
    writeSeed(settings, "hostile-enumerator-number",
              withValue(application_text, "\"DisplayUnitsExportLatheMaster\": ", "7"));
    writeSeed(settings, "hostile-zero-byte", application_text + zero);

    const auto texts = KV::Preset::KvPresetFileHandler::getFactoryPresetTexts();
    // front() on an empty list is undefined, so without factory presets the text is empty and the
    // seeds are made from that.
    const std::string preset_text = texts.empty() ? std::string() : texts.front().toStdString();
    const juce::File presets = corpus.getChildFile("preset");
    writeSeed(presets, "hostile-nesting", "{\"preset\":" + deep);
    writeSeed(presets, "hostile-nan", withValue(preset_text, "\"MinLand\": ", "NaN"));
    writeSeed(presets, "hostile-zero-byte", preset_text + zero);

    const juce::File older = corpus.getChildFile("older_project_file");
    writeSeed(older, "hostile-nesting", "{\"ProjectVersion\": \"1.1.0\", \"x\": " + deep);
    // The largest double is about 1.8e308, so 1e400 is well-formed JSON whose value has no finite
    // double.
    writeSeed(older, "hostile-beyond-the-largest-double", "{\"ProjectVersion\": \"1.1.0\", \"x\": 1e400}");

    // Bundles: their members deflated, so a million levels or 17 MiB take a few KiB.
    const auto member = [](const char* name, const std::string& data)
    { return KvZipFixtureEntry(name, data, 0100644, std::nullopt, std::nullopt, true); };
    const juce::File bundles = corpus.getChildFile("project_bundle");
    // Mode 0100644 marks a regular file with ordinary permissions. The other two members are
    // harmless, so a refusal comes from the metadata alone.
    writeSeed(bundles, "hostile-nesting.groove",
              writeZipFixture({member("settings.json", settings_text),
                               member("metadata.json", "{\"metadata\":" + std::string(1000000, '[')),
                               member("data.json", "{}")}));
    // Adds 17 << 20 = 17825792 spaces after valid metadata. JSON allows trailing white space, so
    // only the size is wrong.
    writeSeed(bundles, "hostile-member-larger-than-a-document.groove",
              writeZipFixture({member("settings.json", settings_text),
                               member("metadata.json", metadata_text + std::string(17 << 20, ' ')),
                               member("data.json", "{}")}));
    writeSeed(bundles, "hostile-zero-byte.groove",
              writeZipFixture({member("settings.json", settings_text), member("metadata.json", metadata_text + zero),
                               member("data.json", "{}")}));
    writeSeed(bundles, "hostile-nan.groove",
              writeZipFixture({member("settings.json", withValue(settings_text, "\"MinLand\": ", "NaN")),
                               member("metadata.json", metadata_text), member("data.json", "{}")}));
    // The name ends in the first two bytes of a three-byte UTF-8 character, so the sequence is cut
    // short.
    writeSeed(bundles, "hostile-name-not-utf8.groove",
              writeZipFixture({member("settings.json\xE2\x82", "{}"), member("metadata.json", "{}")}));
    // The first entry carries 1 MiB of zeros and the loop adds 999 more entries that bring no data
    // of their own but refer to entry 0. Unpacked one by one they would yield about 1000 MiB from
    // one small stretch.
    std::vector<KvZipFixtureEntry> bomb{member("zeros", std::string(1 << 20, '\0'))};
    for (int copy = 1; copy < 1000; ++copy)
        bomb.emplace_back("zeros" + std::to_string(copy), "", 0100644, std::nullopt, std::size_t{0}, true);
    writeSeed(bundles, "hostile-entries-sharing-data.groove", writeZipFixture(bomb));
    // Each member holds one byte but states 0xF0000000 bytes, 3.75 GiB. One such size still fits
    // in 32 bits; the two together, 7.5 GiB, do not, so a sum kept in 32 bits would wrap.
    writeSeed(bundles, "hostile-more-than-a-bundle-holds.groove",
              writeZipFixture({{"a", "x", 0100644, 0xF0000000u, std::nullopt, true},
                               {"b", "x", 0100644, 0xF0000000u, std::nullopt, true}}));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    // A relative argument is resolved against the current folder, while getChildFile returns an
    // absolute one unchanged.
    const juce::File corpus = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    // Called for its effect: the environment is set up before any writer uses the project, the
    // settings or the working folder.
    KV::Fuzz::KvFuzzEnvironment::get();
    writeApplicationSettings(corpus.getChildFile("application_settings"));
    writePresets(corpus.getChildFile("preset"));
    writeProjectDocuments(corpus.getChildFile("project_documents"));
    writeOlderProjectFiles(corpus.getChildFile("older_project_file"));
    writeProjectBundles(corpus.getChildFile("project_bundle"));
    writeDeveloperConfiguration(corpus.getChildFile("developer_configuration"));
    writeCommandLines(corpus.getChildFile("command_line"));
    // Runs after the valid seeds and shares their folders; the "hostile-" prefix keeps the names
    // apart, so nothing is overwritten.
    writeHostileSeeds(corpus);
    KV::Fuzz::writeBinaryFileSeeds(corpus);
    std::printf("%s: seed corpora written to %s\n", argv[0], corpus.getFullPathName().toRawUTF8());
    return 0;
}
