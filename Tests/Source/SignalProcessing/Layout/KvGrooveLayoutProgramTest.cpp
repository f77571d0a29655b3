#include "KvGrooveLayoutTestSupport.h"
#include "Source/Infrastructure/Common/KvSafeFileWriterTestSupport.h"
#include "Support/KvTestSupport.h"

#include <functional>
#include <string>
#include <vector>

#include "Components/ProjectData/Sides/KvSide.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "SignalProcessing/Layout/KvGrooveLayoutPitch18.h"
#include "SignalProcessing/Layout/KvGrooveLayoutVMS80.h"
#include "SignalProcessing/Layout/KvGrooveLayoutVantrel.h"

namespace
{
using KV::SignalProcessing::KvGrooveLayoutProgram;
using KV::SignalProcessing::KvGrooveLayoutVariant;

class KvGrooveLayoutProgramTest : public KV::Test::KvGrooveLayoutTest
{
};

TEST_F(KvGrooveLayoutProgramTest, ProgramOfASideHoldsItsTracksInOrderAndReportsTheCapacityToIt)
{
    auto& side = buildProject({{3000, 2000}}).getSideRef(0);
    const auto program = KvGrooveLayoutProgram::fromSide(side);
    ASSERT_EQ(program.tracks.size(), 2u);
    EXPECT_EQ(program.tracks[0].audio, &side.getTrackRefConst(0).getAudioBufferRefConst());
    EXPECT_EQ(program.tracks[1].sample_count, 2000);
    EXPECT_EQ(program.tracks[1].effects, &side.getTrackRefConst(1).getEffectsContainerRefConst());
    EXPECT_EQ(program.side_effects, &side.getEffectsContainerRef());
    EXPECT_EQ(program.audio_sample_count, 5000);
    EXPECT_EQ(program.label, "A");
    program.set_used_capacity(0.25);
    EXPECT_EQ(side.getMetadataRef().m_used_capacity.get(), 0.25);
}

// A side whose track audio left memory (its side was not in use) reads it
// back from the master files when laid out: the same groove as before.
TEST_F(KvGrooveLayoutProgramTest, LayoutOfASideWhoseAudioLeftReadsItBack)
{
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100.0));
    KV::Test::assign(layout().m_record_settings.m_lock_out_diameter, 286.0);
    auto& side = buildProject({{30000, 20000}}).getSideRef(0);
    const auto layOut = [&] {
        KV::ThreadPool::KvJobControlObject job(nullptr, KV::ThreadPool::KvJobId(),
                                               KV::ThreadPool::KvJobGroupId::GrooveProcessing);
        KV::SignalProcessing::KvGrooveLayoutVMS80(settings(), side).run(job);
        return side.getGrooveBufferRefConst().getHash();
    };
    const juce::String in_memory = layOut();

    side.releaseTrackAudio();
    ASSERT_FALSE(side.getTrackRefConst(0).isAudioInMemory());
    ASSERT_FALSE(side.getTrackRefConst(1).isAudioInMemory());
    // On a worker, as every layout runs: it reads the audio back.
    juce::String released;
    KV::Test::runOnWorker([&] { released = layOut(); });
    EXPECT_EQ(released, in_memory);
    EXPECT_TRUE(side.getTrackRefConst(0).isAudioInMemory());
    EXPECT_TRUE(side.getTrackRefConst(1).isAudioInMemory());
}

// Audio that left memory comes back for a layout only as Kelvane wrote it:
// a master file whose bytes changed since stops the layout of its side with
// the error naming the track, the side and why, never the file's own name,
// and the track's audio stays out.
TEST_F(KvGrooveLayoutProgramTest, LayoutOfASideWhoseMasterFileChangedIsRefusedNamingTheTrackAndSide)
{
    auto& side = buildProject({{3000, 2000}}).getSideRef(0);
    const juce::String name = side.getTrackRefConst(1).getMasterFileName();
    // Kelvane's record of the file as written.
    m_handler.recordMasterFile(name);
    side.releaseTrackAudio();
    {
        // A 16-bit stereo WAV of 2000 frames: other samples, the same size.
        const juce::File master = m_handler.getFile(name);
        juce::FileOutputStream out(master);
        ASSERT_TRUE(out.openedOk() && out.setPosition(master.getSize() - 1000 * 4));
        ASSERT_TRUE(out.writeRepeatedByte(0x5a, 16));
    }

    KV::Test::KvRaisedError raised;
    KV::Test::runOnWorker(
        [&] { raised = KV::Test::captureError([&] { static_cast<void>(KvGrooveLayoutProgram::fromSide(side)); }); });
    EXPECT_EQ(raised.code, 157);
    EXPECT_EQ(raised.values, "Track:Track 2; Side:A; Reason:its bytes are not the ones Kelvane wrote; ");
    EXPECT_EQ(raised.public_text.rfind("The groove of side A was not laid out: the master file of track \"Track 2\"", 0), 0u)
        << raised.public_text;
    EXPECT_EQ(raised.public_text.find(name.toStdString()), std::string::npos) << raised.public_text;
    EXPECT_FALSE(side.getTrackRefConst(1).isAudioInMemory());
}

// Each lathe class lays out its side in place, at the project sample rate,
// as the common steps do with its variant.
TEST_F(KvGrooveLayoutProgramTest, EachLatheLayoutLaysOutItsSideWithItsVariant)
{
    struct Row
    {
        std::string name;
        std::function<void(KV::Data::KvProjectSettings&, KV::Data::KvSide&, KV::ThreadPool::KvJobControlObject&)> run;
        KvGrooveLayoutVariant variant;
    };
    const std::vector<Row> rows{
        {"VMS80", [](auto& s, auto& side, auto& job) { KV::SignalProcessing::KvGrooveLayoutVMS80(s, side).run(job); },
         KvGrooveLayoutVariant::vms80()},
        {"Pitch18",
         [](auto& s, auto& side, auto& job) { KV::SignalProcessing::KvGrooveLayoutPitch18(s, side).run(job); },
         KvGrooveLayoutVariant::pitch18()},
        {"Vantrel",
         [](auto& s, auto& side, auto& job) { KV::SignalProcessing::KvGrooveLayoutVantrel(s, side).run(job); },
         KvGrooveLayoutVariant::vantrel()},
    };
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100.0));
    KV::Test::assign(layout().m_pitch_control_settings.m_automation_enabled, true);
    // A lock-out close to the lead-in end keeps the lead-out short.
    KV::Test::assign(layout().m_record_settings.m_lock_out_diameter, 286.0);
    auto& side = buildProject({{30000, 20000}}).getSideRef(0);

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        KV::ThreadPool::KvJobControlObject job(nullptr, KV::ThreadPool::KvJobId(),
                                               KV::ThreadPool::KvJobGroupId::GrooveProcessing);
        row.run(settings(), side, job);
        EXPECT_EQ(job.m_progress_value.load(), 100);
        const auto& groove = side.getGrooveBufferRefConst();
        const double capacity = side.getMetadataRef().m_used_capacity.get();
        EXPECT_GT(capacity, 0.0);
        EXPECT_EQ(groove.sample_rate, 44100.0);
        EXPECT_EQ(groove.audio_sample_count, 50000);

        const auto outcome = runSteps(row.variant, 44100.0, KvGrooveLayoutProgram::fromSide(side));
        ASSERT_FALSE(outcome.error);
        EXPECT_EQ(m_groove.getHash(), groove.getHash());
        EXPECT_EQ(m_groove.getNumSamples(), groove.getNumSamples());
        EXPECT_EQ(side.getMetadataRef().m_used_capacity.get(), capacity);
    }
}
} // namespace
