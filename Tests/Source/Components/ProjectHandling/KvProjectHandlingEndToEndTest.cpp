/*
 * Drives the state machine through adding tracks, generating, saving, resetting and loading, with
 * each step waiting until the machine is idle. The groove is reduced to a hash and a capacity
 * value, taken before the save and again after the load. A new project in between clears the first
 * groove, so a match can only come from the loaded project.
 */
#include "KvProjectHandlingTestEnvironment.h"
#include "Source/Components/FileHandlers/KvAudioFixtureWriter.h"
#include <juce_cryptography/juce_cryptography.h>

#include "Components/ProjectHandling/KvProjectProcessing.h"
#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Infrastructure/Threading/KvSynchronizationId.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace KV::Test;
using KV::StateMachine::KvEventGenerateGroove;

// A whole session: files added, groove generated, saved, loaded again; the
// groove laid out from the loaded project is the one that was saved.
class KvProjectHandlingEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_env.isReady());
        ASSERT_TRUE(m_env.startFirstProject());
        ASSERT_TRUE(m_env.waitUntilIdle());
    }

    // A failed write gives an empty juce::File, which is reported here and not later as a puzzling
    // failure to add tracks.
    juce::File writeInput(const juce::String& name, int samples, double frequency)
    {
        const juce::File file = m_env.writeInput(name, samples, frequency);
        EXPECT_NE(file, juce::File());
        return file;
    }

    bool run(const StateMachineClient::EventPtr& event) { return m_env.run(event); }

    // MD5 of every side's groove buffer (empty without a groove), and the first
    // side's used capacity.
    std::pair<juce::String, double> groove()
    {
        // Held until the return, so the buffers cannot be changed by a writer between hashing and
        // reading the capacity.
        const KvMessageThreadLock lock(KV::ProjectHandling::AccessType::Read, KV_SOURCE_LOCATION);
        juce::MemoryBlock bytes;
        const auto& project = lock.getAccess().getProjectDataConst();
        // Appends side by side and, within a side, channel by channel. The hash therefore depends
        // on the order of sides and channels as well as on the samples.
        for (const auto& side : project.getSidesRefConst())
        {
            const auto& buffer = side.getGrooveBufferRefConst();
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                bytes.append(buffer.getReadPointer(channel), sizeof(float) * static_cast<std::size_t>(buffer.getNumSamples()));
        }
        // No groove at all hashes to nothing (the hasher is not handed an empty block).
        const juce::String hash = bytes.isEmpty() ? juce::String() : juce::MD5(bytes).toHexString();
        return {hash, project.getSideRefConst(0).getMetadataRefConst().m_used_capacity.get()};
    }

    KvProjectHandlingTestEnvironment m_env;
};

TEST_F(KvProjectHandlingEndToEndTest, GrooveOfALoadedProjectEqualsTheSavedOne)
{
    // The inputs differ in length and tone, 13230 samples (0.3 s) and 8820 samples (0.2 s) at
    // 44100 Hz, so swapped or mixed-up tracks would change the hash.
    ASSERT_TRUE(run(std::make_shared<KV::StateMachine::KvEventAddTracks>(
        juce::Array<juce::File>{writeInput("first.wav", 13230, 220.0), writeInput("second.wav", 8820, 330.0)}, -1, -1)));
    ASSERT_TRUE(run(std::make_shared<KvEventGenerateGroove>(KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated)));
    ASSERT_TRUE(m_env.state().hasFlags(ProjectStateFlags::HasGrooveData | ProjectStateFlags::HasTrackData));
    const auto generated = groove();
    // Without this, two missing grooves could compare equal at the end.
    ASSERT_GT(generated.second, 0.0);

    const juce::File file = m_env.home().getChildFile("session.groove");
    ASSERT_TRUE(run(std::make_shared<KV::ProjectHandling::KvEventSaveProject>(file, KV::Threading::SynchronizationId::SaveProject)));
    ASSERT_TRUE(m_env.state().hasFlags(ProjectStateFlags::IsSaved));
    ASSERT_TRUE(run(std::make_shared<KV::ProjectHandling::KvEventNewProject>()));
    // Proves that the old groove is gone; otherwise a load that did nothing would pass the final
    // comparison.
    ASSERT_NE(groove().first, generated.first);

    // Drops the events of the first generation, which would otherwise raise the counts below from
    // one to two.
    m_env.events().clear();
    ASSERT_TRUE(run(std::make_shared<KV::ProjectHandling::KvEventLoadProject>(file, KV::Threading::SynchronizationId::LoadProject)));

    // Takes one copy, so that begin() and end() belong to the same vector.
    const auto events = m_env.events().events();
    EXPECT_EQ(std::count(events.begin(), events.end(), EventId::GenerateGroove), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), EventId::GrooveProcessingDidFinish), 1);
    // Compares the hash and the capacity exactly, with no tolerance: a single differing sample bit
    // is enough to fail.
    EXPECT_EQ(groove(), generated);
    // The groove the load asked for leaves the project saved.
    EXPECT_EQ(m_env.state().getFlags(),
              static_cast<std::uint32_t>(ProjectStateFlags::IsSaved | ProjectStateFlags::HasTrackData
                                         | ProjectStateFlags::HasGrooveData | ProjectStateFlags::HasAnalysisData
                                         | ProjectStateFlags::HasPreviewData));
}
} // namespace
