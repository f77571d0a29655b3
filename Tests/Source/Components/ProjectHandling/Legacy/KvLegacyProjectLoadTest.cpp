#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "Components/ProjectHandling/KvProjectFileVersionHandler.h"
#include "Components/ProjectHandling/KvProjectProcessing.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadErrorData.h"
#include "Source/Components/FileHandlers/KvAudioFixtureWriter.h"
#include "Source/Components/ProjectHandling/KvProjectHandlingTestEnvironment.h"
#include "Source/Components/ProjectHandling/Legacy/KvLegacyDocumentFixture.h"
#include "Source/Components/ProjectHandling/Legacy/KvLegacyFixtureProject.h"

namespace
{
using KV::ProjectHandling::KvProjectFileVersionHandler;

// A 16-bit value per sample, so the file reads back exactly; each master file
// has its own tone.
float masterSample(const juce::String& master, int channel, int index)
{
    const double pitch = master == "master_a" ? 0.011 : 0.017;
    const double value = 0.4 * std::sin(pitch * (index + 1) * (channel + 1));
    return static_cast<float>(std::round(value * 32767.0) / 32768.0);
}

bool writeMaster(const juce::File& file, int length)
{
    juce::AudioBuffer<float> audio(2, length);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            audio.setSample(channel, i, masterSample(file.getFileName(), channel, i));
    juce::WavAudioFormat wav;
    return KV::Test::writeAudioWithJuce(wav, file, audio, 44100.0, 16);
}

// An older bundle: "config.json" beside the master files at the top level.
bool writeOlderBundle(const juce::File& bundle, const juce::File& scratch,
                      const KV::Test::KvLegacyProject& project)
{
    scratch.createDirectory();
    const juce::File config = scratch.getChildFile("config.json");
    const juce::File master_a = scratch.getChildFile("master_a");
    const juce::File master_b = scratch.getChildFile("master_b");
    if (!KV::Test::writeJsonFile(config, KV::Test::toJson(project)) ||
        !writeMaster(master_a, KV::Test::fixture_master_a_length) ||
        !writeMaster(master_b, KV::Test::fixture_master_b_length))
        return false;
    juce::ZipFile::Builder builder;
    for (const auto& file : {config, master_a, master_b})
        builder.addFile(file, 6, file.getFileName());
    bundle.deleteFile();
    juce::FileOutputStream stream(bundle);
    return stream.openedOk() && builder.writeToStream(stream, nullptr);
}

// The records the error handler announced with ErrorOccurred. A record
// leaves the handler's list again when the wrapped job that raised it ends,
// so the announcement is what the user gets to see.
class KvAnnouncedErrors : public KV::Messaging::KvMessageListener<KvAnnouncedErrors>
{
public:
    using ErrorOccurredMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ErrorOccurred, KV::Messaging::KvMessagePayloadErrorData>;

    KvAnnouncedErrors() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvAnnouncedErrors::onError); }
    ~KvAnnouncedErrors() override { stopListening(); }

    void onError(const ErrorOccurredMessage& message)
    {
        std::lock_guard lock(m_mutex);
        m_records.push_back(message.getPayload().getErrorData());
    }

    // The first announced record of the code, or none.
    KV::ErrorHandling::KvErrorData_Base::Ptr find(int code) const
    {
        std::lock_guard lock(m_mutex);
        for (const auto& record : m_records)
            if (record != nullptr && record->getErrorCode() == code)
                return record;
        return nullptr;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<KV::ErrorHandling::KvErrorData_Base::Ptr> m_records;
};

class KvLegacyProjectLoadTest : public ::testing::Test
{
protected:
    bool process(const StateMachineClient::EventPtr& event)
    {
        m_environment.post(event);
        return m_environment.waitUntilIdle();
    }

    bool load(const juce::File& bundle)
    {
        return process(std::make_shared<KV::ProjectHandling::KvEventLoadProject>(
            bundle, KV::Threading::SynchronizationId::LoadProject));
    }

    bool save(const juce::File& bundle)
    {
        return process(std::make_shared<KV::ProjectHandling::KvEventSaveProject>(
            bundle, KV::Threading::SynchronizationId::SaveProject));
    }

    // The live project against the fixture, value by value.
    void expectLoadedFixture(bool version_101)
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
        const auto access = lock.getAccess();
        const auto& project = access.getProjectDataConst();
        KV::Test::expectFixtureProject({project.getMetadataRefConst(), access.getProjectSettingsConst(),
                                        access.getApplicationSettingsConst(), project},
                                       version_101, masterSample, 0.0);
    }

    void expectNoProjectFileError() const
    {
        for (const int code : {150, 151})
            EXPECT_EQ(m_errors.find(code), nullptr) << code;
    }

    juce::File workingFile(const char* name) { return m_environment.handler().getWorkingDirectory().getChildFile(name); }

    KV::Test::KvProjectHandlingTestEnvironment m_environment;
    KvAnnouncedErrors m_errors;
};

TEST_F(KvLegacyProjectLoadTest, OlderBundlesLoadAndSaveInTheCurrentFormat)
{
    ASSERT_TRUE(m_environment.isReady());
    ASSERT_TRUE(m_environment.startFirstProject());
    ASSERT_TRUE(m_environment.waitUntilIdle());

    struct FormatCase
    {
        const char* version;
        bool version_101;
    };
    for (const FormatCase& format : {FormatCase{"1.0.1", true}, FormatCase{"1.1.0", false}})
    {
        SCOPED_TRACE(format.version);
        const juce::String name(format.version);
        // Side A is not laid out, so the load starts no groove run.
        const juce::File old_bundle = m_environment.home().getChildFile("old_" + name + ".groove");
        ASSERT_TRUE(writeOlderBundle(old_bundle, m_environment.home().getChildFile("old_source_" + name),
                                     KV::Test::makeFixtureProject(format.version, 0.0)));

        ASSERT_TRUE(load(old_bundle));
        expectNoProjectFileError();
        EXPECT_TRUE(workingFile("config.json").existsAsFile());
        expectLoadedFixture(format.version_101);

        const juce::File new_bundle = m_environment.home().getChildFile("new_" + name + ".groove");
        ASSERT_TRUE(save(new_bundle));
        ASSERT_TRUE(new_bundle.existsAsFile());
        // The old document cannot win on the next load.
        EXPECT_FALSE(workingFile("config.json").exists());

        ASSERT_TRUE(load(new_bundle));
        expectNoProjectFileError();
        EXPECT_FALSE(workingFile("config.json").exists());
        EXPECT_TRUE(workingFile("data.json").existsAsFile());
        for (const char* member : {"settings.json", "metadata.json"})
            EXPECT_EQ(KvProjectFileVersionHandler::getProjectFileVersion(workingFile(member)),
                      KvProjectFileVersionHandler::Version::V200)
                << member;
        expectLoadedFixture(format.version_101);
    }
}

TEST_F(KvLegacyProjectLoadTest, FaultyOlderBundleFailsTheLoad)
{
    ASSERT_TRUE(m_environment.isReady());
    ASSERT_TRUE(m_environment.startFirstProject());
    ASSERT_TRUE(m_environment.waitUntilIdle());

    // The second marker of side A runs past the end of its file.
    KV::Test::KvLegacyProject project = KV::Test::makeFixtureProject("1.1.0", 0.0);
    project.sides[0].tracks[0].markers[1].sample_count = 2001;
    const juce::File bundle = m_environment.home().getChildFile("faulty.groove");
    ASSERT_TRUE(writeOlderBundle(bundle, m_environment.home().getChildFile("faulty_source"), project));

    ASSERT_TRUE(load(bundle));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_errors.find(150) != nullptr; }));
    const auto error = m_errors.find(150);
    const juce::String text(error->getPublicText());
    EXPECT_TRUE(text.startsWith("Parsing of project file failed. Not a valid JSON file: /")) << text;
    EXPECT_TRUE(text.endsWith("/config.json")) << text;
    // A failed load ends in a new, empty project.
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
    EXPECT_TRUE(lock.getAccess().getProjectDataConst().isEmpty());
}
} // namespace
