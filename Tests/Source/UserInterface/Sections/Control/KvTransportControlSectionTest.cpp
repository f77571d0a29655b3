/*
 * Tests the transport bar by driving it with simulated mouse and keyboard input, state entries and
 * command states, then reading its child components back. A fake audio controller stands in for
 * the real one, so typed times end up as recorded sample positions and the tests decide what
 * position the display reads. Much of the bar's work arrives through the message loop, so the
 * tests pump or deliver messages before they check a result. The sample rate and project state
 * outlive a single bar, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "Components/ProjectHandling/KvIProjectState.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Main/MainComponent/MainComponent.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Sections/Control/KvControlBarTestSupport.h"
#include "Support/UI/KvCommandsAtRest.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Sections/Control/KvTransportControlSection.h"

namespace
{
using Id = KV::UI::KvCommandIdentifier;
using KV::UI::KvTransportControlSection;

// Children in the order the bar adds them.
enum TransportChild
{
    // These values are passed to getChildComponent as indices, so a child added or moved in the
    // bar must be matched here, or the tests look at the wrong component.
    time_display = 0,
    digital_master,
    analog_preview,
    play,
    skip_backward,
    skip_forward,
    rewind,
    forward,
    generate,
    groove_view,
    scope_view
};

// The screenshot test searches for these with a tolerance of 12, so the three must stay further
// apart than that to be told apart.
constexpr juce::uint32 transport_disabled_colour = 0xFF808080; // style colour 3
constexpr juce::uint32 transport_enabled_colour = 0xFFD8D852;  // style colour 1
constexpr juce::uint32 transport_ticked_colour = 0xFF79C4E4;   // style colour 2

// The bar at the main window's width in a window of its own on screen.
struct KvShownTransportBar
{
    KvShownTransportBar() { bar.setBounds(0, 0, 592, 35); }
    // Declared before the window, which takes a reference to it: the bar is built first and
    // destroyed last.
    KvTransportControlSection bar;
    KV::Test::KvTestWindow window{bar, 592, 35};
};

// Member order matters here. The fake exists before the swap registers it, and the swap is done
// before the main component is built, so whatever that looks up is the fake. Destruction runs
// backwards: the main component goes first, then the real controller returns to the registry, then
// the fake dies.
class KvTransportControlSectionTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        // The sample counts in the tests assume this rate, for example 5 * 48000 for five seconds.
        // A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(48000.0));
        // The main component's first state entry sets the command states (the tests post theirs after it), and
        // no job of it runs on when the test ends.
        ASSERT_TRUE(KV::Test::waitUntilMainComponentRests(m_main));
    }

    juce::Label& timeDisplay(KvTransportControlSection& bar)
    {
        return *dynamic_cast<juce::Label*>(bar.getChildComponent(time_display));
    }

    KV::Test::KvFakeAudioController m_audio;
    KV::Test::KvInterfaceSwap<KvIAudioController> m_audio_swap{&m_audio};
    KV::Main::MainComponent m_main;
};

// Runs the edits one after another on the same label, so the recorded positions and the pause and
// resume counts are running totals: after case i each must be i + 1. A position set twice or a
// missing resume shows up at the case that caused it.
TEST_F(KvTransportControlSectionTest, TypedTimesMoveThePlayPositionAndShowTheirCanonicalForm)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KvShownTransportBar shown;
    auto& bar = shown.bar;
    auto& label = timeDisplay(bar);
    KV::Test::KvPauseResumeCounter pauses;

    // The samples are seconds times 48000: "1:02.5" is 62.5 s, so 3,000,000. "9999:00" would be
    // 28,797,120,000 samples, more than an int holds, and must stop at the largest int. The fake
    // has no side length and does not clamp, so that limit has to come from the bar. Too many
    // fields or no text at all give 0.
    struct TypedTime
    {
        const char* typed;
        int samples;
        const char* shown;
    };
    // At 48 kHz; 2,147,483,647 samples are 44,739.242 s.
    const std::vector<TypedTime> cases{
        {"1:30", 4320000, "01:30.000"},
        {"90", 4320000, "01:30.000"},
        {"12.75", 612000, "00:12.750"},
        {"1:02.5", 3000000, "01:02.500"},
        {"1:2:3:4", 0, "00:00.000"},
        {"9999:00", std::numeric_limits<int>::max(), "745:39.242"},
        {"", 0, "00:00.000"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const auto& entry = cases[i];
        KV::Test::clickMouse(label);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return label.isBeingEdited(); })) << entry.typed;
        // Fetched anew in each round, because the label's editor exists only while an edit is
        // open; the pointer must not be used once the edit has closed.
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        // Typing nothing would leave the old text in place. One backspace is enough to empty the
        // editor because the whole text is selected when it opens.
        if (juce::String(entry.typed).isEmpty())
            KV::Test::pressKey(*editor, juce::KeyPress(juce::KeyPress::backspaceKey));
        else
            KV::Test::typeText(*editor, entry.typed);
        KV::Test::pressKey(*editor, juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !label.isBeingEdited(); }));
        ASSERT_TRUE(KV::Test::deliverPosted());
        // Must be an assertion that ends the test: back() on an empty vector in the next check
        // would be undefined.
        ASSERT_EQ(m_audio.m_positions.size(), i + 1) << entry.typed;
        EXPECT_EQ(m_audio.m_positions.back(), entry.samples) << entry.typed;
        EXPECT_EQ(label.getText(), entry.shown) << entry.typed;
        EXPECT_EQ(pauses.m_pauses, static_cast<int>(i) + 1) << entry.typed;
        EXPECT_EQ(pauses.m_resumes, static_cast<int>(i) + 1) << entry.typed;
    }
}

// The play position as minutes, seconds and milliseconds, worked out here
// in whole samples: milliseconds = samples * 1000 / rate, truncated.
juce::String expectedTimeText(long long samples, long long rate)
{
    // Computed in long long because samples * 1000 soon exceeds 32 bits. Positions before the
    // start count as 0. At 44100 Hz, 187 s and 1985 samples give 187,045 ms, shown as "03:07.045".
    const long long total_ms = std::max(samples, 0LL) * 1000 / rate;
    char text[32];
    // %02lld sets a minimum width, so minutes above 99 keep all their digits: 7,385,999 ms becomes
    // "123:05.999".
    std::snprintf(text, sizeof(text), "%02lld:%02lld.%03lld", total_ms / 60000, total_ms / 1000 % 60, total_ms % 1000);
    return text;
}

// The display timer shows where the audio is: a table of positions at each
// common project rate, just below a whole second or millisecond (truncated,
// never rounded up), past ten minutes and past a hundred.
TEST_F(KvTransportControlSectionTest, TheTimeDisplayShowsThePlayPosition)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KvShownTransportBar shown;
    auto& label = timeDisplay(shown.bar);
    struct Position
    {
        double rate;
        int samples;
    };
    const Position positions[] = {
        {48000.0, 0},                           // 00:00.000
        {48000.0, 47},                          // 0.98 ms
        {48000.0, 49},                          // 1.02 ms
        {44100.0, 44100 * 187 + 1985},          // 3 min 7 s and 45.01 ms
        {88200.0, 88200 * 59 + 88199},          // a sample short of a minute
        {48000.0, 48000 * 605 + 24001},         // ten minutes and more
        {96000.0, 96000 * (123 * 60 + 5) + 95990}, // over a hundred minutes
        {48000.0, -500},                        // before the start
    };
    for (const auto& p : positions)
    {
        // The rate must be set before the update, since the same sample count means a different
        // time at another rate.
        ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(p.rate));
        m_audio.setPlayheadPosition(p.samples);
        shown.bar.updateTimeDisplay();
        EXPECT_EQ(label.getText(), expectedTimeText(p.samples, static_cast<long long>(p.rate)))
            << p.samples << " samples at " << p.rate << " Hz";
    }
    // The handler keeps the last rate of the table, so the fixture's own rate is restored.
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(48000.0));
}

TEST_F(KvTransportControlSectionTest, EscapeKeepsTextAndPositionAndAnOpenEditorIgnoresTheTimer)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KvShownTransportBar shown;
    auto& bar = shown.bar;
    auto& label = timeDisplay(bar);
    KV::Test::KvPauseResumeCounter pauses;
    // Written straight to the field, not through setPlayheadPosition, so m_positions stays empty
    // and can later prove that the bar moved nothing.
    m_audio.m_position = 5 * 48000;
    bar.updateTimeDisplay();
    EXPECT_EQ(label.getText(), "00:05.000");

    // The owner's command opens the editor; a timer tick while typing leaves it alone.
    bar.showTimestampEditor();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return label.isBeingEdited(); }));
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    KV::Test::typeText(*editor, "1:30");
    m_audio.m_position = 10 * 48000;
    bar.updateTimeDisplay();
    ASSERT_TRUE(label.isBeingEdited());
    EXPECT_EQ(editor->getText(), "1:30");

    KV::Test::pressKey(*editor, juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !label.isBeingEdited(); }));
    ASSERT_TRUE(KV::Test::deliverPosted());
    // The audio is already at 10 s, but cancelling brings back the text from before the edit; the
    // next update picks up the new position.
    EXPECT_EQ(label.getText(), "00:05.000");
    EXPECT_TRUE(m_audio.m_positions.empty());
    // A cancelled edit still pairs its pause with one resume.
    EXPECT_EQ(pauses.m_pauses, 1);
    EXPECT_EQ(pauses.m_resumes, 1);

    // Closed again, the display follows the play position.
    bar.updateTimeDisplay();
    EXPECT_EQ(label.getText(), "00:10.000");
}

TEST_F(KvTransportControlSectionTest, RewindFiresOnPressAndRepeatsWhileHeld)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    ASSERT_TRUE(KV::Test::postCommandStates({{Id::TransportRewind, true}}, {}));
    KvShownTransportBar shown;
    auto& bar = shown.bar;
    auto& button = *dynamic_cast<juce::Button*>(bar.getChildComponent(rewind));
    // A disabled button ignores the mouse, so the press has to wait until the posted command state
    // has reached it.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return button.isEnabled(); }));
    KV::Test::KvCommandInvocationCounter rewinds(Id::TransportRewind);

    const auto centre = button.getLocalBounds().getCentre();
    // The button repeats while the real pointer stays over it.
    ASSERT_TRUE(KV::Test::moveMouseThroughXServer(button, centre));
    KV::Test::pressMouse(button, centre);
    // The first step comes with the press, before any release.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return rewinds.count() >= 1; }));
    // Still down, so the invocation counted above cannot have come from a release.
    EXPECT_TRUE(button.isDown());
    // Then it repeats for as long as the button is held.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return rewinds.count() >= 5; }));
    EXPECT_TRUE(button.isDown());
    KV::Test::releaseMouse(button, centre);
    EXPECT_FALSE(button.isDown());
}

TEST_F(KvTransportControlSectionTest, PostsTheInitialTicksAndFollowsDiscLayoutEntries)
{
    // Clears what is still queued from the setup, so that the recorder sees the bar's own ticks.
    ASSERT_TRUE(KV::Test::deliverPosted());
    KV::Test::KvTickRecorder ticks;
    KvTransportControlSection bar;
    ASSERT_TRUE(KV::Test::deliverPosted());
    // Compared as a whole list, so the order and the number of ticks count as well as their
    // values.
    const std::vector<std::pair<int, bool>> expected{{45, true}, {54, true}, {55, false}};
    EXPECT_EQ(ticks.m_ticks, expected);

    auto& label = timeDisplay(bar);
    EXPECT_EQ(label.getText(), "00:00.000");
    EXPECT_EQ(label.findColour(juce::Label::textColourId), juce::Colour(transport_disabled_colour));
    EXPECT_TRUE(label.isEnabled());

    auto* state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    using KV::ProjectHandling::ProjectStateFlags;
    // The flag is changed before the state entry because the entry is what makes the bar look at
    // it.
    state->removeFlag(ProjectStateFlags::HasTrackData);
    bar.StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);
    EXPECT_FALSE(label.isEnabled()) << "an empty project has no time to edit";
    // The text colour does not follow the enabled state: the label was enabled in the disabled
    // colour above, and is now disabled in the enabled colour.
    EXPECT_EQ(label.findColour(juce::Label::textColourId), juce::Colour(transport_enabled_colour));
    state->addFlag(ProjectStateFlags::HasTrackData);
    bar.StateEntry(StateMachineClient::StateId::GrooveProcessing, nullptr);
    EXPECT_FALSE(label.isEnabled()) << "only DiscLayout is followed";
    bar.StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);
    EXPECT_TRUE(label.isEnabled());
    // The project state comes from the registry and outlives this bar, so the flag is not left
    // set.
    state->removeFlag(ProjectStateFlags::HasTrackData);
}

// Play's left edge is 592 / 2 - 30 - 12.5 = 253.5, cut to 253. Neighbours in a group are 30 px
// apart. From skip_forward at 313, generate lands on 313 + 25 + 37.5 = 375.5, cut to 375, and the
// next group starts from that cut value: 437.5 becomes 437, where carrying the half on would give
// 438.
TEST_F(KvTransportControlSectionTest, LaysTheRowOutAroundThePlayButton)
{
    KvTransportControlSection bar;
    bar.setBounds(0, 0, 592, 35);
    struct Placed
    {
        int child;
        int x;
    };
    // Play centred 30 px left of the middle; 5 px inside a group, 37.5 px
    // (truncated as the layout adds it) between groups.
    const std::vector<Placed> buttons{{skip_backward, 193}, {rewind, 223},       {play, 253},
                                      {forward, 283},       {skip_forward, 313}, {generate, 375},
                                      {digital_master, 437}, {analog_preview, 467}, {groove_view, 529},
                                      {scope_view, 559}};
    for (const auto& placed : buttons)
        EXPECT_EQ(bar.getChildComponent(placed.child)->getBounds(), juce::Rectangle<int>(placed.x, 5, 25, 25))
            << "child " << placed.child;
    const auto time_bounds = bar.getChildComponent(time_display)->getBounds();
    EXPECT_EQ(time_bounds.getRight(), 193 - 25);
    const juce::Font mono = timeDisplay(bar).getFont();
    EXPECT_EQ(time_bounds.getWidth(), static_cast<int>(mono.getStringWidthFloat("00:00.000") + 5.0f));
    // As high as its font, centred on the 25 px buttons (integer halving).
    const int font_height = static_cast<int>(mono.getHeight());
    EXPECT_EQ(time_bounds.getHeight(), font_height);
    EXPECT_EQ(time_bounds.getY(), 5 + (25 - font_height) / 2);
}

TEST_F(KvTransportControlSectionTest, ScreenshotShowsEachIconInItsCommandsColour)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    ASSERT_TRUE(KV::Test::postCommandStates(
        {{Id::TransportSkipToPreviousTrack, false},
         {Id::TransportRewind, false},
         {Id::ProjectGenerate, false},
         {Id::TransportTogglePlayback, true},
         {Id::TransportForward, true},
         {Id::TransportSkipToNextTrack, true},
         {Id::TransportPlayDigitalMaster, true},
         {Id::TransportPlayAnalogPreview, true},
         {Id::AnalysisShowGrooveView, true},
         {Id::AnalysisShowScopeView, true}},
        {}));
    KvShownTransportBar shown;
    auto& bar = shown.bar;
    // After the bar's own initial ticks.
    ASSERT_TRUE(KV::Test::deliverPosted());
    // Has to follow the delivery above, or the bar's initial ticks could arrive later than this
    // one.
    ASSERT_TRUE(KV::Test::postCommandStates({}, {{Id::TransportTogglePlayback, false}}));
    // 187 s and a quarter: 12000 of 48000 samples are 250 ms, which the last check expects as
    // "03:07.250".
    m_audio.m_position = (3 * 60 + 7) * 48000 + 12000;
    bar.updateTimeDisplay();
    ASSERT_TRUE(KV::Test::deliverPosted());

    const auto shot = shown.window.createComponentSnapshot(shown.window.getLocalBounds());
    KV::Test::writeArtefact(shot, "transport.png");
    struct IconColour
    {
        int child;
        juce::uint32 colour;
    };
    // The states posted in this test tick nothing, so the two icons in the ticked colour depend on
    // ticks set elsewhere, as the bar does when it is built.
    const std::vector<IconColour> icons{
        {skip_backward, transport_disabled_colour}, {rewind, transport_disabled_colour},
        {generate, transport_disabled_colour},      {play, transport_enabled_colour},
        {forward, transport_enabled_colour},        {skip_forward, transport_enabled_colour},
        {analog_preview, transport_enabled_colour}, {scope_view, transport_enabled_colour},
        {digital_master, transport_ticked_colour},  {groove_view, transport_ticked_colour}};
    const juce::uint32 all[] = {transport_disabled_colour, transport_enabled_colour, transport_ticked_colour};
    for (const auto& icon : icons)
    {
        // Bounds relative to the bar are used directly on a picture of the window, which works
        // because the bar sits at the window's top left corner.
        const auto area = bar.getChildComponent(icon.child)->getBounds();
        // Each icon is checked for all three colours: its own must be found and the other two must
        // be absent, so an icon drawn in mixed colours fails too.
        for (const auto colour : all)
            EXPECT_EQ(KV::Test::areaHoldsColour(shot, area, juce::Colour(colour), 12), colour == icon.colour)
                << "child " << icon.child << " colour " << juce::String::toHexString(static_cast<int>(colour));
    }
    EXPECT_EQ(timeDisplay(bar).getText(), "03:07.250");
}
} // namespace
