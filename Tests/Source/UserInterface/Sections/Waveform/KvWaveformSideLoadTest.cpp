#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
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
#include "Source/Components/AudioThumbnail/KvThumbnailJobGate.h"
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
#include "Support/UI/KvUIInput.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "UserInterface/Sections/Status/KvStatusSection.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeView.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentTrack.h"

namespace
{
using KV::ProjectHandling::ProjectStateFlags;
using KV::StateMachine::KvPoster;
using KV::UI::KvCommandIdentifier;
using KV::Waveform::KvAudioThumbnailType;
using StateMachineClient::EventId;
using StateMachineClient::StateId;

constexpr int tone_rate = 44100;
constexpr std::array<KvAudioThumbnailType, 4> all_kinds{KvAudioThumbnailType::Master, KvAudioThumbnailType::DetailedMaster,
                                                       KvAudioThumbnailType::Preview, KvAudioThumbnailType::DetailedPreview};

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

// Looks at the waveform each time the layout state is left and entered,
// after the waveform has handled it: whether it was marked busy, and at each
// entry the length of the side it shows.
class KvLayoutProbe : public KV::StateMachine::KvIStateMachineListener
{
public:
    explicit KvLayoutProbe(KV::UI::KvWaveformSection& section) : m_section(section) {}
    void StateExit(StateId state, StateMachineClient::EventPtr) override
    {
        if (state == StateId::DiscLayout)
            m_busy_seen = m_busy_seen || m_section.isBusy();
    }
    void StateEntry(StateId state, StateMachineClient::EventPtr) override
    {
        if (state != StateId::DiscLayout)
            return;
        m_busy_seen = m_busy_seen || m_section.isBusy();
        m_entry_lengths.push_back(m_section.isBusy() ? -1 : m_section.getTotalSamples());
    }
    bool m_busy_seen = false;
    // Per entry the length of the side shown ready; -1 when still busy.
    std::vector<int> m_entry_lengths;

private:
    KV::UI::KvWaveformSection& m_section;
};

// The application's menu bar above the main component, as the main window
// holds them.
class KvMainWindowContent : public juce::Component
{
public:
    explicit KvMainWindowContent(KV::Main::MainComponent& main) : m_main(main), m_bar(&main.getMenuBar())
    {
        addAndMakeVisible(m_bar);
        addAndMakeVisible(m_main);
    }
    // The main component outlives this: it leaves first, so that no OpenGL
    // view in it still watches this component as it goes.
    ~KvMainWindowContent() override { removeAllChildren(); }
    void resized() override
    {
        auto bounds = getLocalBounds();
        m_bar.setBounds(bounds.removeFromTop(getLookAndFeel().getDefaultMenuBarHeight()));
        m_main.setBounds(bounds);
    }
    juce::MenuBarComponent& menuBar() { return m_bar; }

private:
    KV::Main::MainComponent& m_main;
    juce::MenuBarComponent m_bar;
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
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return !KV::Messaging::KvMessageHandler::hasPendingMessages(); }));
        m_window.reset();
        m_content.reset();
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

    // The window at 1280 x 853; with the menu bar above the main component
    // when asked (the main component then keeps its default height).
    void openWindow(bool with_menu_bar = false)
    {
        m_main->setSize(1280, 853);
        if (!with_menu_bar)
        {
            m_window = std::make_unique<KV::Test::KvTestWindow>(*m_main, 1280, 853);
            m_main->setTopLeftPosition(0, 0);
            return;
        }
        m_content = std::make_unique<KvMainWindowContent>(*m_main);
        const int height = 853 + m_content->getLookAndFeel().getDefaultMenuBarHeight();
        m_content->setSize(1280, height);
        m_window = std::make_unique<KV::Test::KvTestWindow>(*m_content, 1280, height);
    }

    // Side A of two tracks (two seconds of a loud tone each, "Morning" and
    // "Noon") and side B of one ("Evening", three seconds), laid out when
    // asked; side A current.
    void addSides(bool lay_out)
    {
        const auto home = m_components.home();
        const juce::Array<juce::File> side_a{writeLoudTone(home.getChildFile("Morning.wav"), 2 * tone_rate),
                                             writeLoudTone(home.getChildFile("Noon.wav"), 2 * tone_rate)};
        const juce::Array<juce::File> side_b{writeLoudTone(home.getChildFile("Evening.wav"), 3 * tone_rate)};
        KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(side_a);
        KvPoster::postEventAsync<KV::StateMachine::KvEvent<EventId::AddSide>>();
        KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(side_b, 1, 0);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return tracksOf(1).size() == 1; }, std::chrono::seconds(30)));
        ASSERT_TRUE(settledInDiscLayout());
        if (!lay_out)
            return;
        ASSERT_TRUE(InterfaceManager().getInterface<KV::UI::KvICommandHandler>()->executeCommand(
            KV::UI::KvCommandIdentifier::ProjectGenerate));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return projectState().hasFlags(ProjectStateFlags::HasGrooveData); },
                                                   std::chrono::seconds(60)));
        ASSERT_TRUE(settledInDiscLayout());
    }

    // Selects the side as a click on it does, and waits until the window has settled on it.
    void select(int side)
    {
        KvPoster::postEventAsync<KV::StateMachine::KvEventSwitchCurrentSide>(side);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return currentSide() == side; }, std::chrono::seconds(30)));
        ASSERT_TRUE(settledInDiscLayout());
    }

    // The thumbnails the waveform paints, of every kind.
    std::array<std::shared_ptr<juce::AudioThumbnail>, 4> thumbnailsShown()
    {
        std::array<std::shared_ptr<juce::AudioThumbnail>, 4> shown;
        for (std::size_t i = 0; i < all_kinds.size(); ++i)
            shown[i] = waveform().getThumbnail(all_kinds[i]);
        return shown;
    }

    // The highest row the wave of the upper channel reaches in the columns
    // of the screen image (section coordinates): up from the band's centre
    // as long as a column shows the wave.
    int topOfWave(const juce::Image& image, int from, int to)
    {
        const auto area = waveform().getWaveformArea();
        const int centre = area.getY() + area.getHeight() / 4;
        int top = centre;
        for (int x = from; x < to; ++x)
            for (int y = centre; y >= area.getY() && KV::Test::isNearColour(image.getPixelAt(x, y), juce::Colour(0xffbfbfbf), 6); --y)
                top = std::min(top, y);
        return top;
    }

    // Where the top of a wave of this amplitude lies: the upper channel has
    // half the area, the wave reaches 0.65 of half its band times the amplitude.
    int expectedTopOfWave(double amplitude)
    {
        const auto area = waveform().getWaveformArea();
        const double band = area.getHeight() / 2;
        return static_cast<int>(std::lround(area.getY() + band / 2.0 - 0.65 * band / 2.0 * amplitude));
    }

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
    std::unique_ptr<KvMainWindowContent> m_content;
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
    openWindow();
    ASSERT_NO_FATAL_FAILURE(addSides(true));
    // Side B in and out again: it waits in its data file now.
    for (const int side : {1, 0})
        ASSERT_NO_FATAL_FAILURE(select(side));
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
        // Dark enough that the wave's lines do not cross the text: a ground
        // that let the wave through at a third of its light read badly.
        EXPECT_LE(KV::Test::brightestIn(busy, ground), 0x18) << "the busy sign's text stands on the wave";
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

// The status bar says "Ready" only once the waveform's busy sign has gone:
// while the overviews are still being made (held here at their start) it
// says "Updating…", whether the work follows a groove run, whose "done"
// would otherwise give way to "Ready", or begins at rest over a "Ready".
TEST_F(KvWaveformSideLoadTest, TheStatusBarSaysReadyOnlyOnceTheWaveformIsDone)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    openWindow();
    ASSERT_NO_FATAL_FAILURE(addSides(true));
    static_cast<void>(readyWaveform());
    auto& section = waveform();
    KV::UI::KvStatusSection* status = nullptr;
    for (auto* child : m_main->getChildren())
        if (auto* found = dynamic_cast<KV::UI::KvStatusSection*>(child))
            status = found;
    ASSERT_NE(status, nullptr);
    const auto& label = status->statusLabel();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return label.getText() == "Ready"; }, std::chrono::seconds(30)));

    struct Case
    {
        const char* name;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"after_groove_run",
         [] { InterfaceManager().getInterface<KV::UI::KvICommandHandler>()->executeCommand(KvCommandIdentifier::ProjectGenerate); }},
        {"effect_changed_at_rest",
         [] { KV::Messaging::KvMessageHandler::postMessageAsync(new KV::UI::KvWaveformSection::MessageEffectSettingsChanged()); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            KV::Test::KvThumbnailJobGate jobs(true);
            c.start();
            ASSERT_TRUE(jobs.waitUntilReached());
            ASSERT_TRUE(settledInDiscLayout());
            // The return to "Ready" after the run's end has come and gone.
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !status->isReturnToReadyDue(); },
                                                       std::chrono::seconds(30)));
            ASSERT_TRUE(KV::Test::deliverPosted());
            ASSERT_TRUE(section.isBusy());
            EXPECT_EQ(label.getText(), juce::String::fromUTF8("Updating\xe2\x80\xa6"));
            const auto screen = KV::Test::captureWhenScreenShows(*status);
            KV::Test::writeArtefact(
                screen.getClippedImage(section.getScreenBounds().getUnion(status->getScreenBounds())),
                juce::String("status_while_waveform_busy_") + c.name + ".png");
            EXPECT_TRUE(KV::Test::showsComponent(screen, *status));
        }
        // The overviews made, the busy sign goes and "Ready" comes.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !section.isBusy(); }, std::chrono::seconds(60)));
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return label.getText() == "Ready"; }))
            << label.getText();
    }
}

// A side kept in memory with its overviews, selected again, is shown as soon
// as it is current: no overview is made again, the busy sign never shows,
// and the window shows the side whole with the overviews it kept.
TEST_F(KvWaveformSideLoadTest, ASideKeptInMemoryIsShownAtOnceWithTheOverviewsItKeeps)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    openWindow();
    ASSERT_NO_FATAL_FAILURE(addSides(true));
    // Each side shown once: each keeps its four overviews.
    ASSERT_NO_FATAL_FAILURE(select(1));
    static_cast<void>(readyWaveform());
    const auto kept_b = thumbnailsShown();
    for (const auto& thumbnail : kept_b)
        ASSERT_TRUE(thumbnail != nullptr && thumbnail->isFullyLoaded());
    ASSERT_NO_FATAL_FAILURE(select(0));
    static_cast<void>(readyWaveform());

    auto& section = waveform();
    KV::Test::KvThumbnailJobGate jobs(false);
    KvLayoutProbe probe(section);
    ASSERT_NO_FATAL_FAILURE(select(1));
    EXPECT_EQ(jobs.started(), 0) << "overviews made again";
    EXPECT_FALSE(probe.m_busy_seen) << "the busy sign showed";
    // Shown ready at the entry that made side B current.
    EXPECT_EQ(probe.m_entry_lengths, std::vector<int>{3 * tone_rate});
    EXPECT_TRUE(thumbnailsShown() == kept_b) << "not the overviews side B kept";

    const juce::Image shown = readyWaveform();
    KV::Test::writeArtefact(shown, "waveform_kept_side_shown.png");
    EXPECT_EQ(section.getTotalSamples(), 3 * tone_rate);
    EXPECT_EQ(section.getVisibleSamples(), 3 * tone_rate);
    EXPECT_EQ(markersShown(), tracksOf(1));
    const auto area = section.getWaveformArea();
    EXPECT_EQ(KV::Test::countColumnsWithoutWave(shown, area, area.getX() + 1, area.getRight() - 1,
                                                juce::Colour(0xffbfbfbf), KV::Test::partsDrawnApart(section)),
              0)
        << "side B is not drawn whole";
}

// A side whose data changed while another was shown never shows the
// overviews it kept from before: selected, it is marked busy while they are
// made anew, and then shown as it is now.
TEST_F(KvWaveformSideLoadTest, ASideWhoseDataChangedIsShownAnewNotFromTheOverviewsItKept)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    openWindow();
    ASSERT_NO_FATAL_FAILURE(addSides(false));
    struct Change
    {
        const char* what;
        std::function<void()> change_side_b;
        int length;
        double amplitude;
    };
    const std::vector<Change> changes{
        {"a track added to side B",
         [this] {
             KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(
                 juce::Array<juce::File>{writeLoudTone(m_components.home().getChildFile("Night.wav"), tone_rate)}, 1, 1);
             ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return tracksOf(1).size() == 2; }, std::chrono::seconds(30)));
         },
         4 * tone_rate, 0.9},
        {"side B's first track 12 dB quieter, its gain knob dragged down",
         [this] {
             // Side B's first track in the tracks panel; 200 pixels span the
             // knob's 48 dB, so 50 pixels down are -12 dB.
             auto& tree = m_main->getTracksSection().treeView();
             KV::UI::KvTracksTreeViewComponentTrack* row = nullptr;
             ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
                 [&]
                 {
                     auto* root = tree.getRootItem();
                     auto* side = root != nullptr && root->getNumSubItems() > 1 ? root->getSubItem(1) : nullptr;
                     auto* item = side != nullptr && side->getNumSubItems() > 0 ? side->getSubItem(0) : nullptr;
                     row = dynamic_cast<KV::UI::KvTracksTreeViewComponentTrack*>(
                         KV::UI::KvTracksTreeView::getRowComponent(tree, item));
                     return row != nullptr && row->isShowing();
                 }));
             auto& knob = row->gainControl().knob();
             const auto centre = knob.getLocalBounds().getCentre();
             KV::Test::dragMouse(knob, {centre, centre.translated(0, 25), centre.translated(0, 50)});
         },
         4 * tone_rate, 0.9 * std::pow(10.0, -12.0 / 20.0)},
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.what);
        // Side B shown once, keeping its overviews, then side A again.
        ASSERT_NO_FATAL_FAILURE(select(1));
        static_cast<void>(readyWaveform());
        ASSERT_NO_FATAL_FAILURE(select(0));
        static_cast<void>(readyWaveform());
        ASSERT_NO_FATAL_FAILURE(change.change_side_b());
        ASSERT_TRUE(settledInDiscLayout());
        static_cast<void>(readyWaveform());

        KV::Test::KvThumbnailJobGate jobs(false);
        KvLayoutProbe probe(waveform());
        ASSERT_NO_FATAL_FAILURE(select(1));
        EXPECT_TRUE(probe.m_busy_seen) << "not marked busy while its overviews were made anew";
        EXPECT_GE(jobs.started(), 2) << "its master overviews were not made anew";
        const juce::Image shown = readyWaveform();
        KV::Test::writeArtefact(shown, juce::String("waveform_changed_side_") + juce::String(change.length) + "_" +
                                           juce::String(juce::roundToInt(change.amplitude * 100)) + ".png");
        auto& section = waveform();
        EXPECT_EQ(section.getTotalSamples(), change.length);
        EXPECT_EQ(markersShown(), tracksOf(1));
        const auto area = section.getWaveformArea();
        EXPECT_EQ(KV::Test::countColumnsWithoutWave(shown, area, area.getX() + 1, area.getRight() - 1,
                                                    juce::Colour(0xffbfbfbf), KV::Test::partsDrawnApart(section)),
                  0)
            << "side B is not drawn whole";
        // Within the first track, between its start and the playhead.
        const int from = area.getX() + area.getWidth() / 5;
        EXPECT_NEAR(topOfWave(shown, from, from + 60), expectedTopOfWave(change.amplitude), 2);
    }
}

// While the waveform is busy making a side's overviews (here held at their
// start), no zoom command acts: neither the zoom buttons, nor their keys, nor
// the items of the View menu. Once the side is shown, each of them zooms.
TEST_F(KvWaveformSideLoadTest, NoZoomCommandActsWhileTheWaveformIsBusy)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    openWindow(true);
    ASSERT_NO_FATAL_FAILURE(addSides(false));
    auto& section = waveform();
    static_cast<void>(readyWaveform());
    auto& commands = *InterfaceManager().getInterface<KV::UI::KvICommandHandler>();
    auto& tree = m_main->getTracksSection().treeView();
    auto& bar = m_content->menuBar();

    // Picks the item of the View menu by its keys, as a user can: a click
    // on its title, Down until the item, Return.
    const auto chooseFromViewMenu = [&](KvCommandIdentifier id)
    {
        auto& model = m_main->getMenuBar();
        const auto names = model.getMenuBarNames();
        const int view = names.indexOf("View");
        ASSERT_GE(view, 0);
        // Down goes from item to item that can be chosen, in the menu's order.
        int downs = 0;
        bool found = false;
        const auto menu = model.getMenuForIndex(view, names[view]);
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next() && !found;)
        {
            const auto& item = it.getItem();
            if (item.itemID != 0 && item.isEnabled && !item.isSectionHeader)
                ++downs;
            found = item.itemID == static_cast<int>(id);
        }
        ASSERT_TRUE(found);
        KV::Test::clickMouse(bar, KV::Test::menuTitleArea(bar, view).getCentre());
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::openPopupMenus().size() == 1; }));
        auto* popup = KV::Test::openPopupMenus().front();
        for (int i = 0; i < downs; ++i)
            KV::Test::pressKey(*popup, juce::KeyPress(juce::KeyPress::downKey));
        KV::Test::pressKey(*popup, juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::openPopupMenus().empty(); }));
    };
    struct Input
    {
        const char* what;
        std::function<void()> give;
        // The zoom level it leaves from 0.97.
        double level;
    };
    const juce::ModifierKeys ctrl(juce::ModifierKeys::commandModifier);
    const std::vector<Input> inputs{
        {"zoom-in button", [&] { KV::Test::clickMouse(section.getZoomInButton()); }, 0.94},
        {"zoom-out button", [&] { KV::Test::clickMouse(section.getZoomOutButton()); }, 1.0},
        {"zoom-full button", [&] { KV::Test::clickMouse(section.getZoomFullButton()); }, 1.0},
        {"Ctrl and +", [&] { KV::Test::pressKey(tree, juce::KeyPress('+', ctrl, '+')); }, 0.94},
        {"Ctrl and -", [&] { KV::Test::pressKey(tree, juce::KeyPress('-', ctrl, '-')); }, 1.0},
        {"\\", [&] { KV::Test::pressKey(tree, juce::KeyPress('\\', {}, '\\')); }, 1.0},
        {"View menu: Zoom In", [&] { chooseFromViewMenu(KvCommandIdentifier::WaveformZoomIn); }, 0.94},
        {"View menu: Zoom Out", [&] { chooseFromViewMenu(KvCommandIdentifier::WaveformZoomOut); }, 1.0},
        {"View menu: Zoom Full", [&] { chooseFromViewMenu(KvCommandIdentifier::WaveformZoomFull); }, 1.0},
    };
    const auto zoomCommandsEnabled = [&commands]
    {
        return commands.isCommandEnabled(KvCommandIdentifier::WaveformZoomIn) &&
               commands.isCommandEnabled(KvCommandIdentifier::WaveformZoomOut) &&
               commands.isCommandEnabled(KvCommandIdentifier::WaveformZoomFull);
    };

    // Side A zoomed in one step; side B's overviews are held at their start.
    KV::Test::clickMouse(section.getZoomInButton());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return section.getZoomLevel() < 1.0; }));
    ASSERT_NEAR(section.getZoomLevel(), 0.97, 1e-9);
    KV::Test::KvThumbnailJobGate jobs(true);
    KvPoster::postEventAsync<KV::StateMachine::KvEventSwitchCurrentSide>(1);
    ASSERT_TRUE(jobs.waitUntilReached());
    ASSERT_TRUE(settledInDiscLayout());
    // Busy in the layout state, where the zoom commands are enabled.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(zoomCommandsEnabled));
    ASSERT_TRUE(section.isBusy());
    const double level = section.getZoomLevel();
    const int visible = section.getVisibleSamples();
    const int start = section.getViewStart();
    for (const auto& input : inputs)
    {
        SCOPED_TRACE(testing::Message() << input.what << " while busy");
        ASSERT_NO_FATAL_FAILURE(input.give());
        ASSERT_TRUE(KV::Test::deliverPosted());
        ASSERT_TRUE(section.isBusy());
        EXPECT_EQ(section.getZoomLevel(), level);
        EXPECT_EQ(section.getVisibleSamples(), visible);
        EXPECT_EQ(section.getViewStart(), start);
    }

    jobs.open();
    static_cast<void>(readyWaveform());
    ASSERT_EQ(section.getTotalSamples(), 3 * tone_rate);
    for (const auto& input : inputs)
    {
        SCOPED_TRACE(input.what);
        // One step in from the whole side.
        section.zoom(true, true);
        section.zoom(true, false);
        ASSERT_NEAR(section.getZoomLevel(), 0.97, 1e-9);
        ASSERT_NO_FATAL_FAILURE(input.give());
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return std::abs(section.getZoomLevel() - 0.97) > 1e-6; }));
        EXPECT_NEAR(section.getZoomLevel(), input.level, 1e-9);
    }
}
} // namespace
