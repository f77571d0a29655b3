#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Serialization/KvProjectDataSerializer.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "Source/Components/FileHandlers/KvAudioFixtureWriter.h"
#include "Source/Components/FileHandlers/KvFileHandlersTestSupport.h"
#include "Source/Components/FileHandlers/ProjectFiles/KvWorkingDirectoryProjectHandler.h"
#include "Source/Components/FileHandlers/ProjectFiles/KvZipFixture.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"
#include "Source/Components/ProjectData/Serialization/KvDocumentText.h"
#include "Source/Components/ProjectData/Serialization/KvProjectDocumentsFixture.h"
#include "Source/Components/TextTranslationHandler/KvScopedTranslationService.h"
#include "Source/Infrastructure/ThreadPool/KvThreadPoolTestEnvironment.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvEnvironmentOverride.h"
#include "Utilities/KvFile.h"

namespace KV::Test
{
// The error codes the project files raise.
namespace ProjectFileErrorCodes
{
constexpr int FileNotFound = 50;
constexpr int FileCorrupt = 51;
constexpr int FileOpen = 53;
constexpr int FileWrite = 54;
constexpr int ParsingFailed = 150;
constexpr int VersionNotSupported = 151;
constexpr int AudioMemoryExceeded = 152;
constexpr int ReadingDefaultProjectFailed = 153;
constexpr int TrackLimitExceeded = 154;
constexpr int TrackMasterFileMissing = 155;
constexpr int TrackMasterFileChanged = 156;
constexpr int Uninitialized = 203;
} // namespace ProjectFileErrorCodes

// The central directory of an archive as stored: name, method, external attributes.
struct KvZipCentralEntry
{
    std::string name;
    int method;
    std::uint32_t external_attributes;
};

inline std::vector<KvZipCentralEntry> readZipCentralDirectory(const juce::File& file)
{
    juce::MemoryBlock block;
    if (!file.loadFileAsData(block) || block.getSize() < 22)
        return {};
    const auto* bytes = static_cast<const unsigned char*>(block.getData());
    const auto u16 = [bytes](std::size_t at) { return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8)); };
    const auto u32 = [&u16](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    const std::size_t end = block.getSize() - 22; // no archive comment is written
    if (u32(end) != 0x06054b50)
        return {};
    std::vector<KvZipCentralEntry> entries;
    std::size_t at = u32(end + 16);
    for (std::uint32_t index = 0; index < u16(end + 10) && at + 46 <= end; ++index)
    {
        const std::uint32_t name_length = u16(at + 28);
        entries.push_back({std::string(reinterpret_cast<const char*>(bytes + at + 46), name_length),
                           static_cast<int>(u16(at + 10)), u32(at + 38)});
        at += 46 + name_length + u16(at + 30) + u16(at + 32);
    }
    return entries;
}

inline void writeBytes(const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size())) << file.getFullPathName();
}

// Every file below the folder (relative paths, links included), sorted.
inline juce::StringArray filesBelow(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*",
                                                   juce::File::FollowSymlinks::no))
        names.add(entry.getRelativePathFrom(folder));
    names.sort(false);
    return names;
}

// Project files as the application keeps them: the temporary data folder and
// the user data folder in a scratch folder, messaging and error handling, a
// running thread pool, the change dispatcher, configuration, translation, a
// file handler and a project handler whose files are the file handler's.
class KvProjectFilesTest : public ::testing::Test
{
protected:
    // The dispatcher scope of the project-data fixture.
    struct DispatcherAccess : KvProjectDataTestFixture
    {
        using KvProjectDataTestFixture::DispatcherScope;
    };

    static constexpr int SampleRate = 44100;
    static constexpr int BundleClassVersion = 200;

    ~KvProjectFilesTest() override { KvSafeFileWriter::setWriteLimitForTesting(-1); }

    // Sample i of channel c of generated master `seed`: 16-bit values, so a
    // 16-bit file reads back exactly.
    static float sampleAt(int seed, int channel, int i)
    {
        const double phase = 0.0021 * (i + 1) * (channel + 2) + 0.37 * seed;
        // Below half scale the writer's and reader's 16-bit scalings agree.
        return static_cast<float>(std::round(0.45 * std::sin(phase) * 32767.0) / 32768.0);
    }

    // A 16-bit stereo WAV of generated samples outside the working directory.
    juce::File writeSource(const juce::String& name, int seed, int length)
    {
        const juce::File file = m_scratch.file("sources").getChildFile(name);
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> audio(2, length);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                audio.setSample(channel, i, sampleAt(seed, channel, i));
        juce::WavAudioFormat wav;
        EXPECT_TRUE(writeAudioWithJuce(wav, file, audio, SampleRate, 16)) << name;
        return file;
    }

    struct TrackPlan
    {
        juce::String master;
        int seed;
        int start;
        int count;
    };

    // A new project as the add-files step builds one: a fresh working
    // directory, each master added under its name, tracks reading from them,
    // metadata and settings away from their defaults.
    void buildProject(const std::vector<std::vector<TrackPlan>>& sides)
    {
        using namespace KV::Data;
        m_files.resetForNewProject();
        auto& project = m_handler.getProjectData();
        project.reset();
        for (std::size_t side_index = 0; side_index < sides.size(); ++side_index)
        {
            auto& side = side_index == 0 ? project.getSideRef(0) : project.addSide();
            for (const auto& plan : sides[side_index])
            {
                const juce::File source = writeSource(plan.master + ".wav", plan.seed, plan.start + plan.count);
                if (!m_files.getWorkingDirectory().getChildFile(plan.master).existsAsFile())
                    m_files.addFile(source, plan.master);
                KvTrack track(plan.master, "Track " + plan.master.substring(0, 4), plan.start, plan.count);
                track.readMasterFile();
                side.addTrack(track);
            }
            fillEffects(side.getEffectsContainerRef(), static_cast<char>('a' + side_index));
        }
        auto& metadata = project.getMetadataRef();
        setStored(metadata.m_project_title, std::string("Night Sessions"));
        setStored(metadata.m_project_artist, std::string("The Grooves"));
        setStored(metadata.m_project_comments, std::string("Line one\nline two"));
    }

    // The three documents of the live records, as the serializer writes them.
    std::vector<std::string> documentTexts()
    {
        using namespace KV::Data;
        const juce::File folder = m_scratch.file("check");
        folder.createDirectory();
        const auto path = [&folder](const char* name) { return folder.getChildFile(name).getFullPathName().toStdString(); };
        auto& project = m_handler.getProjectData();
        KvProjectDataSerializer(path("settings.json"), BundleClassVersion).saveProjectSettings(m_handler.getProjectSettings());
        KvProjectDataSerializer(path("metadata.json"), BundleClassVersion).saveMetadata(project.getMetadataRef());
        KvProjectDataSerializer(path("data.json"), BundleClassVersion).saveSides(project.getSidesRef());
        std::vector<std::string> texts;
        for (const char* name : {"settings.json", "metadata.json", "data.json"})
            texts.push_back(folder.getChildFile(name).loadFileAsString().toStdString());
        return texts;
    }

    // Runs work holding the project-data lock of the kind on a thread of its
    // own, as the state machine's actions do; fails instead of hanging.
    void runLocked(KV::ProjectHandling::LockFlags kind, const std::function<void()>& work)
    {
        KvBoundedThread thread(
            [&]
            {
                std::optional<KV::ProjectHandling::KvProjectDataLock> lock;
                if (kind != KV::ProjectHandling::LockFlags::Unknown)
                    lock.emplace(kind, KV_SOURCE_LOCATION);
                work();
            });
        ASSERT_TRUE(thread.waitFor(std::chrono::seconds(60)));
    }

    // The temporary data folder's entries except the current working directory.
    juce::StringArray othersInTemporaryFolder() const
    {
        juce::StringArray names = filesBelow(m_cache.getChildFile(KV::Util::KvFile::BundleIdentifier));
        const juce::String own = m_files.getWorkingDirectory().getFileName();
        juce::StringArray others;
        for (const auto& name : names)
            if (own.isEmpty() || !name.startsWith(own))
                others.add(name);
        return others;
    }

    KvScratchFolder m_scratch;
    juce::File m_cache = m_scratch.file("cache");
    juce::File m_user_data = m_scratch.file("data");
    KvEnvironmentOverride m_cache_home{"XDG_CACHE_HOME", m_cache.getFullPathName()};
    KvEnvironmentOverride m_data_home{"XDG_DATA_HOME", m_user_data.getFullPathName()};
    // Without the window its announcements (settings, metadata, the progress
    // window's) have no receiver.
    KvThreadPoolTestEnvironment m_pool{2, KvMessagingTestEnvironment::Receivers::Optional};
    DispatcherAccess::DispatcherScope m_dispatcher;
    KV::Config::KvConfigItemDefinitions m_configuration;
    KvScopedTranslationService m_translation;
    KvProjectFileHandler m_files;
    KvWorkingDirectoryProjectHandler m_handler{m_files};
    KV::ThreadPool::KvJobControlObject m_job{nullptr, KV::ThreadPool::KvJobId(), KV::ThreadPool::KvJobGroupId::LoadProject};
};
} // namespace KV::Test
