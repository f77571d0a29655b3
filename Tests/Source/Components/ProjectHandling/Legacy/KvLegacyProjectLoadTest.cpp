/*
 * Checks that bundles built around one "config.json" load, are saved as separate data, settings
 * and metadata files, and load again with the same values, and that a faulty bundle leaves the
 * open project untouched. Free functions synthesise the master audio and zip it with the JSON
 * document, then the fixture posts load and save events and waits for the environment to go idle.
 * The outcome is judged from the live data read under the project lock, the files in the working
 * directory, and the recorded error and sample rate announcements. Both tests start a first
 * project before they post an event.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "Components/ProjectHandling/KvProjectFileVersionHandler.h"
#include "Components/ProjectHandling/KvProjectProcessing.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Source/Components/FileHandlers/KvAudioFixtureWriter.h"
#include "Source/Components/ProjectHandling/KvAnnouncedMessages.h"
#include "Source/Components/ProjectHandling/KvProjectHandlingTestEnvironment.h"
#include "Test/TestData/KvLegacyDocumentBuilder.h"
#include "Source/Components/ProjectHandling/Legacy/KvLegacyFixtureProject.h"

namespace
{
using KV::ProjectHandling::KvProjectFileVersionHandler;

// A 16-bit value per sample, so the file reads back exactly; each master file
// has its own tone.
float masterSample(const juce::String& master, int channel, int index)
{
    // Any name other than "master_a" gets the second pitch. For "master_a", channel 0, index 0,
    // the value is 0.4 * sin(0.011), about 0.0044; times 32767 that is 144.17, rounded to 144, and
    // 144 / 32768 gives 0.00439453125. Dividing by a power of two keeps the result exact in a
    // float.
    const double pitch = master == "master_a" ? 0.011 : 0.017;
    const double value = 0.4 * std::sin(pitch * (index + 1) * (channel + 1));
    return static_cast<float>(std::round(value * 32767.0) / 32768.0);
}

// The file's own name selects the tone, so a master must be written under the name that
// masterSample is later asked for.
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
    // The builder reads the added files only when the archive is written, so the scratch files
    // must stay in place until then. Passing the bare file name as the stored path puts the
    // entries at the top level.
    juce::ZipFile::Builder builder;
    for (const auto& file : {config, master_a, master_b})
        builder.addFile(file, 6, file.getFileName());
    // FileOutputStream opens an existing file at its end, so an earlier bundle of this name would
    // otherwise stay in front of the new archive.
    bundle.deleteFile();
    juce::FileOutputStream stream(bundle);
    return stream.openedOk() && builder.writeToStream(stream, nullptr);
}

class KvLegacyProjectLoadTest : public ::testing::Test
{
protected:
    // True means only that the environment went idle again. A load that ends in an announced error
    // also returns true, so callers check the errors and the data separately.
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
        // The lock is taken by tryLock instead of the constructor, so a refused read lock becomes
        // a test failure here. The ASSERT leaves only this helper; the calling test runs on.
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

    // Declared first, so it is built before the two recorders and destroyed after them.
    KV::Test::KvProjectHandlingTestEnvironment m_environment;
    KV::Test::KvAnnouncedErrors m_errors;
    KV::Test::KvAnnouncedSampleRates m_rates;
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
    // Each version gets its own file names in the shared home directory, and the second pass runs
    // on top of the project the first one left open.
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
        // The version is checked in each of these files separately, as both carry their own.
        for (const char* member : {"settings.json", "metadata.json"})
            EXPECT_EQ(KvProjectFileVersionHandler::getProjectFileVersion(workingFile(member)),
                      KvProjectFileVersionHandler::Version::V200)
                << member;
        // The same flag is used after the round trip: what a 1.0.1 document loads as must survive
        // the save unchanged.
        expectLoadedFixture(format.version_101);
    }
}

TEST_F(KvLegacyProjectLoadTest, FaultyOlderBundleLeavesTheOpenProjectAsItWas)
{
    ASSERT_TRUE(m_environment.isReady());
    ASSERT_TRUE(m_environment.startFirstProject());
    ASSERT_TRUE(m_environment.waitUntilIdle());
    const juce::File good = m_environment.home().getChildFile("good.groove");
    ASSERT_TRUE(writeOlderBundle(good, m_environment.home().getChildFile("good_source"),
                                 KV::Test::makeFixtureProject("1.1.0", 0.0)));
    ASSERT_TRUE(load(good));
    expectLoadedFixture(false);
    // Directory, project file and state flags are noted while the good project is open, to be
    // compared after the failed load.
    const juce::File working = m_environment.handler().getWorkingDirectory();
    const juce::File project_file = m_environment.handler().getProjectFile();
    const std::uint32_t flags = m_environment.state().getFlags();
    // The announcement of the good project's rate arrives through the message loop. Without this
    // wait it could come in after the count is taken and look like a rate change made by the
    // faulty load.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_rates.count() > 0; }));
    const int rate_announcements = m_rates.count();

    // Another project at another rate and in other units, whose last marker,
    // read after everything else, runs past the end of its file.
    KV::Test::KvLegacyProject project = KV::Test::makeFixtureProject("1.1.0", 0.0);
    project.title = "Other Session";
    project.sample_rate = 48000.0;
    KV::Test::setSetting(project.settings, "LayoutSettingsDisplayUnits", "LayoutSettingsDisplayUnitsImperial");
    // A count equal to the whole file length overruns the end for any start above 0.
    project.sides.back().tracks.front().markers.back().sample_count = KV::Test::fixture_master_b_length;
    const juce::File bundle = m_environment.home().getChildFile("faulty.groove");
    ASSERT_TRUE(writeOlderBundle(bundle, m_environment.home().getChildFile("faulty_source"), project));

    ASSERT_TRUE(load(bundle));
    // The load going idle does not mean the error has been delivered, so the message loop is
    // pumped until it arrives.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_errors.find(150) != nullptr; }));
    const auto error = m_errors.find(150);
    const juce::String text(error->getPublicText());
    // The path in the middle depends on where the bundle was unpacked, so only the fixed start and
    // the file name at the end are compared.
    EXPECT_TRUE(text.startsWith("Parsing of project file failed. Not a valid JSON file: /")) << text;
    EXPECT_TRUE(text.endsWith("/config.json")) << text;

    expectLoadedFixture(false);
    EXPECT_EQ(m_environment.handler().getWorkingDirectory(), working);
    for (const char* name : {"config.json", "master_a", "master_b"})
        EXPECT_TRUE(working.getChildFile(name).existsAsFile()) << name;
    EXPECT_EQ(m_environment.handler().getProjectFile(), project_file);
    EXPECT_EQ(m_environment.state().getFlags(), flags);
    EXPECT_EQ(KV::Audio::KvSampleRateHandler::getSampleRate(), 44100.0);
    // Comparing the rate alone would miss a switch to 48000 and back to 44100; the count would
    // show it.
    EXPECT_EQ(m_rates.count(), rate_announcements) << "the rate never changed, not even for a while";
}
} // namespace
