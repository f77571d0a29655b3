#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "Components/AudioController/KvIAudioController.h"
#include "Components/Lifecycle/KvPostInitActions.h"
#include "Components/ProjectData/Sides/KvSideMemoryBudget.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "Source/Components/ProjectHandling/KvSideLoadGate.h"
#include "Source/Components/ProjectHandling/KvUserInteractionTestDouble.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Sections/Tracks/KvTracksTestSupport.h"
#include "Source/UserInterface/Sections/Waveform/KvWaveformBusyLook.h"
#include "Support/KvEnvironmentOverride.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvScreenChange.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "UserInterface/Sections/Status/KvStatusSection.h"

namespace
{
using KV::ProjectHandling::ProjectStateFlags;
using KV::StateMachine::KvPoster;
using StateMachineClient::EventId;
using StateMachineClient::StateId;

constexpr int tone_rate = 44100;

// A 110 Hz tone at nine tenths of full scale: a waveform that fills every
// column of its side, without velocity issues marked over it.
juce::File writeLoudTone(const juce::File& file, int samples)
{
    return KV::Test::writeToneFile(file, samples, 0.9f, 110.0f);
}

// Looks at the waveform each time the layout state is entered, after the
// waveform has handled the entry: it is either still marked busy or has no
// overview left to make, never shown ready over a half-made picture.
class KvEntryProbe : public KV::StateMachine::KvIStateMachineListener
{
public:
    explicit KvEntryProbe(KV::UI::KvWaveformSection& section) : m_section(section) {}
    void StateEntry(StateId state, StateMachineClient::EventPtr) override
    {
        if (state != StateId::DiscLayout)
            return;
        ++m_entries;
        if (!m_section.isBusy() && m_section.getPendingThumbnailJobs() > 0)
            ++m_shown_half_made;
    }
    int m_entries = 0;
    int m_shown_half_made = 0;

private:
    KV::UI::KvWaveformSection& m_section;
};

class KvWaveformSideLoadTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        m_previous_interaction = KV::UI::KvIUserInteraction::setUserInteraction(m_user);
        m_main = std::make_unique<KV::Main::MainComponent>();
        KV::Lifecycle::KvPostInitActions(m_main.get()).postProjectNew();
        ASSERT_TRUE(settledInDiscLayout());
    }

    void TearDown() override
    {
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return !KV::Messaging::KvMessageHandler::hasPendingMessages(); }));
        m_window.reset();
        m_main.reset();
        KV::UI::KvIUserInteraction::setUserInteraction(m_previous_interaction);
    }

    static KV::StateMachine::KvIStateMachine& stateMachine()
    {
        return *InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
    }
    static KV::ProjectHandling::KvIProjectState& projectState()
    {
        return *InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    }
    static int currentSide()
    {
        return InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>()->getCurrentSideIndex();
    }

    bool settledInDiscLayout()
    {
        return KV::Test::pumpMessageLoopUntil(
            [this]
            {
                return stateMachine().getCurrentState() == StateId::DiscLayout && m_main->isLeavingAllowed() &&
                       m_main->isIdle();
            },
            std::chrono::seconds(60));
    }

    KV::UI::KvWaveformSection& waveform() { return m_main->getWaveformSection(); }

    // The waveform ready on screen: nothing left to make, and the screen
    // showing it as it paints itself.
    juce::Image readyWaveform()
    {
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
            [this] { return !waveform().isBusy() && waveform().getPendingThumbnailJobs() == 0; },
            std::chrono::seconds(60)));
        return KV::Test::sectionOnScreen(waveform());
    }

    // The tracks of a side as (title, first sample), read from the project.
    static std::vector<std::pair<juce::String, int>> tracksOf(int side_index)
    {
        std::vector<std::pair<juce::String, int>> tracks;
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
            return tracks;
        const auto& project = lock.getAccess().getProjectDataConst();
        if (side_index >= project.getNumSides())
            return tracks;
        int start = 0;
        for (const auto& track : project.getSideRefConst(side_index).getTracksRefConst())
        {
            tracks.emplace_back(track.getTrackTitle(), start);
            start += track.getSampleCount();
        }
        return tracks;
    }

    std::vector<std::pair<juce::String, int>> markersShown()
    {
        std::vector<std::pair<juce::String, int>> markers;
        for (const auto* marker : waveform().getTrackMarkers())
            if (marker->isShowing())
                markers.emplace_back(marker->getTitle(), marker->getStartSample());
        return markers;
    }

    std::shared_ptr<KV::Test::KvUserInteractionTestDouble> m_user =
        std::make_shared<KV::Test::KvUserInteractionTestDouble>();
    KV::UI::KvIUserInteraction::Ptr m_previous_interaction;
    std::unique_ptr<KV::Main::MainComponent> m_main;
    std::unique_ptr<KV::Test::KvTestWindow> m_window;
};

// While a side comes back from the working folder (held here at the start of
// its load) the waveform goes on showing the side before whole, its wave,
// time labels, track flags, playhead and zoom buttons, under the busy sign's
// dimming; then it shows the new side whole, once its overview is made.
TEST_F(KvWaveformSideLoadTest, AWaveformShowsTheSideWholeAndBusyWhileTheNextLoads)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // Room for one side only: the other waits in the working folder.
    const KV::Test::KvEnvironmentOverride budget(KV::Data::KvSideMemoryBudget::EnvironmentVariable, "1");
    m_main->setSize(1280, 853);
    m_window = std::make_unique<KV::Test::KvTestWindow>(*m_main, 1280, 853);
    m_main->setTopLeftPosition(0, 0);
    const auto home = m_components.home();
    const juce::Array<juce::File> side_a{writeLoudTone(home.getChildFile("Morning.wav"), 2 * tone_rate),
                                         writeLoudTone(home.getChildFile("Noon.wav"), 2 * tone_rate)};
    const juce::Array<juce::File> side_b{writeLoudTone(home.getChildFile("Evening.wav"), 3 * tone_rate)};
    KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(side_a);
    KvPoster::postEventAsync<KV::StateMachine::KvEvent<EventId::AddSide>>();
    KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(side_b, 1, 0);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return tracksOf(1).size() == 1; }, std::chrono::seconds(30)));
    ASSERT_TRUE(settledInDiscLayout());
    ASSERT_TRUE(InterfaceManager().getInterface<KV::UI::KvICommandHandler>()->executeCommand(
        KV::UI::KvCommandIdentifier::ProjectGenerate));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return projectState().hasFlags(ProjectStateFlags::HasGrooveData); },
                                               std::chrono::seconds(60)));
    ASSERT_TRUE(settledInDiscLayout());
    // Side B in and out again: it waits in its data file now.
    for (const int side : {1, 0})
    {
        KvPoster::postEventAsync<KV::StateMachine::KvEventSwitchCurrentSide>(side);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return currentSide() == side; }, std::chrono::seconds(30)));
        ASSERT_TRUE(settledInDiscLayout());
    }
    // The play position in the second track.
    InterfaceManager().getInterface<KvIAudioController>()->setPlayheadPosition(3 * tone_rate);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [this] { return waveform().getPlayhead().isVisible() && waveform().getPlayhead().getX() > 600; }));

    auto& section = waveform();
    const auto area = section.getWaveformArea();
    const juce::Colour wave(0xffbfbfbf);
    const juce::Image before = readyWaveform();
    KV::Test::writeArtefact(before, "waveform_side_loading_before.png");
    const auto tracks_a = tracksOf(0);
    ASSERT_EQ(tracks_a.size(), 2u);
    ASSERT_EQ(markersShown(), tracks_a);
    const auto playhead = section.getPlayhead().getBounds();
    auto apart = KV::Test::partsDrawnApart(section);
    ASSERT_EQ(KV::Test::countColumnsWithoutWave(before, area, area.getX() + 1, area.getRight() - 1, wave, apart), 0)
        << "side A is not drawn whole before the load";

    KV::Test::KvSideLoadGate gate(1);
    KvEntryProbe probe(section);
    KV::UI::KvStatusSection* status = nullptr;
    for (auto* child : m_main->getChildren())
        if (auto* found = dynamic_cast<KV::UI::KvStatusSection*>(child))
            status = found;
    ASSERT_NE(status, nullptr);
    KvPoster::postEventAsync<KV::StateMachine::KvEventSwitchCurrentSide>(1);
    ASSERT_TRUE(gate.waitUntilHeld());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return status->statusLabel().getText() == "Side B: Loading Groove Data…"; }));

    // Side A as it stood, marked busy.
    {
        SCOPED_TRACE("while side B loads");
        EXPECT_TRUE(section.isBusy());
        auto* sign = KV::Test::busySign(section);
        ASSERT_NE(sign, nullptr);
        EXPECT_TRUE(sign->isShowing()) << "no busy sign";
        EXPECT_EQ(markersShown(), tracks_a) << "the track flags are not shown";
        EXPECT_TRUE(section.getPlayhead().isShowing()) << "no playhead";
        EXPECT_EQ(section.getPlayhead().getBounds(), playhead) << "the playhead moved";
        for (auto* button : {&section.getZoomInButton(), &section.getZoomOutButton(), &section.getZoomFullButton()})
            EXPECT_TRUE(button->isShowing()) << "a zoom button is hidden";
        const juce::Image busy = KV::Test::sectionOnScreen(section);
        KV::Test::writeArtefact(busy, "waveform_side_loading_busy.png");
        apart.add(KV::Test::partsDrawnApart(section));
        // The picture before, dimmed, wherever nothing lies over it: the
        // wave from the start, the time labels, the grid.
        EXPECT_EQ(KV::Test::countPixelsNotDimmed(before, busy, apart), 0);
        // The busy sign's bar and text drawn over it.
        EXPECT_GT(KV::Test::countPixelsNotDimmed(before, busy, KV::Test::busySignParts(section), true), 100)
            << "the busy sign is not drawn";
        // Its text stands on a dark ground of its own, not on the wave.
        const auto ground = KV::Test::busySignTextGround(section);
        ASSERT_FALSE(ground.isEmpty());
        ASSERT_TRUE(KV::Test::areaHoldsColour(before, ground, wave, 6)) << "no wave under the busy sign's text";
        EXPECT_LE(KV::Test::brightestIn(busy, ground), 0x40) << "the busy sign's text stands on the wave";
        // Clicks change nothing while it is busy.
        auto* audio = InterfaceManager().getInterface<KvIAudioController>();
        KV::Test::clickMouse(section, {area.getX() + 40, area.getCentreY()});
        EXPECT_TRUE(KV::Test::deliverPosted());
        EXPECT_EQ(audio->getPlayheadPosition(), 3 * tone_rate);
    }

    gate.release();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return currentSide() == 1; }, std::chrono::seconds(30)));
    ASSERT_TRUE(settledInDiscLayout());
    const juce::Image after = readyWaveform();
    KV::Test::writeArtefact(after, "waveform_side_loading_after.png");
    {
        SCOPED_TRACE("side B in");
        EXPECT_GE(probe.m_entries, 1);
        EXPECT_EQ(probe.m_shown_half_made, 0) << "shown ready while its overview was still being made";
        EXPECT_FALSE(section.isBusy());
        EXPECT_FALSE(KV::Test::busySign(section)->isVisible());
        EXPECT_EQ(section.getTotalSamples(), 3 * tone_rate);
        EXPECT_EQ(section.getVisibleSamples(), 3 * tone_rate);
        EXPECT_EQ(markersShown(), tracksOf(1));
        EXPECT_TRUE(section.getPlayhead().isShowing());
        for (auto* button : {&section.getZoomInButton(), &section.getZoomOutButton(), &section.getZoomFullButton()})
            EXPECT_TRUE(button->isShowing() && button->isEnabled());
        EXPECT_EQ(KV::Test::countColumnsWithoutWave(after, area, area.getX() + 1, area.getRight() - 1, wave,
                                                    KV::Test::partsDrawnApart(section)),
                  0)
            << "side B is not drawn whole";
    }
}
} // namespace
