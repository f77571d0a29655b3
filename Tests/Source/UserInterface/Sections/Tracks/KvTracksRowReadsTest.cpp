#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/Effects/KvAudioEffectGain.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Source/UserInterface/Sections/Tracks/KvTracksFixture.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvUIInput.h"

namespace
{
using AccessType = KV::ProjectHandling::AccessType;
using KV::UI::KvRowGainControl;
using KV::UI::KvTracksTreeViewComponentSide;
using KV::UI::KvTracksTreeViewComponentTrack;

// The rows of the tracks tree read the project only under the project-data
// lock, and the gain knob stores only under it.
class KvTracksRowReadsTest : public KV::Test::KvTracksFixture
{
protected:
    static KvRowGainControl* gainControlOf(juce::Component& row)
    {
        for (auto* child : row.getChildren())
            if (auto* control = dynamic_cast<KvRowGainControl*>(child))
                return control;
        return nullptr;
    }

    static double storedTrackGain(int s, int t)
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        EXPECT_TRUE(lock.tryLock(AccessType::Read));
        return lock.getAccess()
            .getProjectDataConst()
            .getSidesRefConst()[static_cast<std::size_t>(s)]
            .getTrackRefConst(t)
            .getEffectsContainerRefConst()
            .getEffect<KV::Data::KvEffectId::Gain, KV::Data::KvAudioEffectGain>()
            ->AudioGain.get()
            .value();
    }
};

// A row made while another thread writes the project shows nothing of it
// (no read beside the writer, no failed check) and shows the side or track
// once the project is free.
TEST_F(KvTracksRowReadsTest, ARowMadeWhileAnotherThreadWritesShowsItsDataOnceFree)
{
    show({{44100, 88200}});
    auto* side_item = side(0);
    auto* track_item = track(0, 1);
    ASSERT_NE(side_item, nullptr);
    ASSERT_NE(track_item, nullptr);

    std::unique_ptr<KvTracksTreeViewComponentSide> side_row;
    std::unique_ptr<KvTracksTreeViewComponentTrack> track_row;
    {
        KV::Test::KvFailedCheckRecorder failed_checks;
        KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        side_row = std::make_unique<KvTracksTreeViewComponentSide>(*side_item);
        track_row = std::make_unique<KvTracksTreeViewComponentTrack>(*track_item);
        EXPECT_EQ(side_row->titleLabel().getText(), "");
        EXPECT_EQ(side_row->durationLabel().getText(), "");
        EXPECT_EQ(gainControlOf(*side_row), nullptr);
        EXPECT_EQ(track_row->titleLabel().getText(), "");
        EXPECT_EQ(track_row->durationLabel().getText(), "");
        EXPECT_EQ(gainControlOf(*track_row), nullptr);
        EXPECT_TRUE(failed_checks.expressions().empty());
    }
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return gainControlOf(*side_row) != nullptr && gainControlOf(*track_row) != nullptr; }));
    EXPECT_EQ(side_row->titleLabel().getText(), "A");
    EXPECT_EQ(track_row->titleLabel().getText(), "Track 0.1");
    // 88200 samples at 44.1 kHz: two seconds.
    EXPECT_TRUE(track_row->durationLabel().getText().contains("02")) << track_row->durationLabel().getText();
    EXPECT_EQ(gainControlOf(*track_row)->valueLabel().getText(), "0.0");
}

// The sides were replaced (their tracks freed) and the tree was not rebuilt
// yet: a row made from an old item finds nothing and shows nothing.
TEST_F(KvTracksRowReadsTest, ARowMadeAfterItsSideAndTrackWentShowsNothing)
{
    show({{1000, 2000}});
    auto* side_item = side(0);
    auto* track_item = track(0, 1);
    ASSERT_NE(side_item, nullptr);
    ASSERT_NE(track_item, nullptr);
    ASSERT_TRUE(KV::Test::makeProject({{3000}}));

    KvTracksTreeViewComponentSide side_row(*side_item);
    KvTracksTreeViewComponentTrack track_row(*track_item);
    EXPECT_EQ(side_row.titleLabel().getText(), "");
    EXPECT_EQ(gainControlOf(side_row), nullptr);
    EXPECT_EQ(track_row.titleLabel().getText(), "");
    EXPECT_EQ(gainControlOf(track_row), nullptr);
}

// A drag that ends while another thread writes the project is shown, is no
// fault, and is stored (and announced) once the project is free.
TEST_F(KvTracksRowReadsTest, AGainDragEndedWhileTheProjectIsBusyIsStoredOnceFree)
{
    show({{1000, 1000}});
    auto* row = trackRow(0, 1);
    ASSERT_NE(row, nullptr);
    auto& knob = row->gainControl().knob();
    const auto centre = knob.getLocalBounds().getCentre();
    {
        KV::Test::KvFailedCheckRecorder failed_checks;
        KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        // 200 pixels span the whole range -24..24: 50 pixels down are -12 dB.
        KV::Test::dragMouse(knob, {centre, centre.translated(0, 50)});
        EXPECT_EQ(row->gainControl().valueLabel().getText(), "-12.0");
        EXPECT_TRUE(failed_checks.expressions().empty());
    }
    EXPECT_DOUBLE_EQ(storedTrackGain(0, 1), 0.0);
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return storedTrackGain(0, 1) == -12.0; }));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_recorder.count(22) == 1; }));
}
} // namespace
