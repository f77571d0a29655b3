/*
 * Drives one waveform section through zooming, scrolling, mouse input, state changes and messages,
 * and checks its getters, the seeks it makes and its pixels. The fixture builds a project side,
 * puts a section of fixed size into a test window and passes a fake audio controller's play
 * position and recorded seeks to the tests. Thumbnails are made by jobs that report back through
 * the message loop, so tests pump that loop before they look at a finished picture. Expected
 * values are worked out here from the section's rules and its fixed layout, so a change to
 * margins, zoom steps or colours in the section must be matched here.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLockTypes.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Sections/Waveform/KvWaveformSection.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Sections/KvIssueViewsTestSupport.h"
#include "Source/UserInterface/Sections/Waveform/KvWaveformBusyLook.h"

namespace
{
using KV::Data::KvAnalysisParameter;
using KV::Data::KvIssueLevel;
using KV::Test::KvSideTrack;
using KV::UI::KvWaveformSection;
using StateMachineClient::EventId;
using StateMachineClient::StateId;

// The pixel positions in the tests follow from this size. The area is 1190 - 14 = 1176 px wide
// from x 7, so a side of 144000 samples (3 s) takes 392 px a second, and sample 48000 lies at x
// 399.
constexpr int strip_width = 1190;
constexpr int strip_height = 215;
constexpr int area_x = 7;
constexpr int area_width = strip_width - 14;
constexpr double rate = 48000.0;

// The visible length the zoom level gives, written from the rule.
int expectedVisible(int total, double zoom)
{
    // An empty side has no visible length. Without this return the clamp below would get an upper
    // bound under its lower one, which std::clamp does not allow.
    if (total < 1)
        return 0;
    // Level 1 gives the whole side, and each 0.2 less divides the length by ten: 144000 samples at
    // 0.99 give 128340, at 0.94 they give 72171. At level 0 a side of 50000 gives 0.5, which
    // rounds to 0 (ties go to the even number) and is raised to 1 by the clamp.
    const double v = std::nearbyint(total * std::pow(10.0, 5.0 * zoom - 5.0));
    return static_cast<int>(std::clamp(v, 1.0, static_cast<double>(total)));
}

// The sample a click at x seeks to: the playhead's half width less 4 px
// before the mouse, clamped to the side.
int expectedSeek(int start, double scale, int x, int total)
{
    // With 144000 samples over 1176 px, x 300 gives 292 px, 35755.1 samples, cut to 35755. At x 2
    // the result is -734, which the clamp raises to 0. The sum is made in long long and clamped
    // before it is narrowed to int.
    const long long sample = start + static_cast<long long>(std::trunc((x - 12 + 4) / scale));
    return static_cast<int>(std::clamp(sample, 0LL, static_cast<long long>(total)));
}

// Receives a message after the section got it (same delivery).
template <KV::Messaging::KvMessageId Id>
class KvDeliveryProbe : public KV::Messaging::KvMessageListener<KvDeliveryProbe<Id>>
{
public:
    using Message = KV::Messaging::KvMessage<Id, KV::Messaging::KvMessageEmptyPayload>;
    // Listening starts with construction, so a probe must exist before the message it waits for is
    // delivered. The tests create it after the section.
    KvDeliveryProbe() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvDeliveryProbe::received); }
    // Stops listening while the counter and the callback still exist, since members are destroyed
    // after this body has run. The base depends on the template parameter, so the call needs the
    // "this->".
    ~KvDeliveryProbe() override { this->stopListening(); }
    void received(const Message&)
    {
        // Tests pump the message loop until this is above 0. The callback runs within the same
        // delivery, so it sees the section before any later message can change it.
        ++m_received;
        if (m_on_received)
            m_on_received();
    }
    int m_received = 0;
    std::function<void()> m_on_received;
};

// Owns the section, its window and the fake controller. A test calls open() first, which leaves
// the section idle in the layout state; after that it may change the side with rebuild() and show
// it with enterDiscLayout(), keeping the same section.
class KvWaveformSectionTest : public KV::Test::KvUITest
{
protected:
    void TearDown() override
    {
        // The window was made around the section, so it goes first. Resetting an empty pointer
        // does nothing, so a test may call this itself between two open() calls and the framework
        // can still call it at the end.
        m_window.reset();
        m_section.reset();
    }

    // Builds the side, then the section and its window, and waits until the first thumbnails are
    // done. Without tracks the side gets bare_length as its length; with tracks that number is not
    // used for the total.
    void open(int bare_length, const std::vector<KvSideTrack>& tracks = {},
              const std::vector<KV::Data::KvIssue>& issues = {})
    {
        rebuild(bare_length, tracks, issues);
        // If a section from an earlier open() were still there, this assignment would destroy it
        // while the old window still held it. Call TearDown() before opening again.
        m_section = std::make_unique<KvWaveformSection>();
        m_section->setBounds(0, 0, strip_width, strip_height);
        m_window = std::make_unique<KV::Test::KvTestWindow>(*m_section, strip_width, strip_height);
        enterDiscLayout(EventId::LoadProject);
    }

    void rebuild(int bare_length, const std::vector<KvSideTrack>& tracks,
                 const std::vector<KV::Data::KvIssue>& issues = {})
    {
        KV::Test::buildSide(bare_length, tracks, issues, rate);
        int total = bare_length;
        if (!tracks.empty())
        {
            total = 0;
            for (const auto& track : tracks)
                total += track.samples;
        }
        // The controller is told the same length as the side built above: the sum of the tracks'
        // samples, or bare_length when there are none.
        m_controller->m_side_length = total;
    }

    // Leaves and enters the layout state as an action with this event does,
    // and waits until the thumbnail jobs have reported back.
    void enterDiscLayout(EventId event)
    {
        // The exit comes first, with the same event, because leaving the state is what marks the
        // waveforms for redrawing; the entry then starts the jobs for what was marked.
        m_section->StateExit(StateId::DiscLayout, KV::Test::stateEvent(event));
        m_section->StateEntry(StateId::DiscLayout, KV::Test::stateEvent(event));
        // Waits for both conditions: no job pending and the busy state ended. The time-out is long
        // because the longest side here has 57600000 samples. A failed ASSERT leaves this helper
        // but not the test that called it.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
            [this] { return m_section->getPendingThumbnailJobs() == 0 && !m_section->isBusy(); },
            std::chrono::seconds(120)));
    }

    // Paints the section into an image without going through the screen. The scale of 1 makes
    // image pixels equal to section coordinates, which the pixel checks rely on.
    juce::Image snapshot() { return m_section->createComponentSnapshot(m_section->getLocalBounds(), true, 1.0f); }

    // Saves the section as the screen shows it, unlike snapshot(). The capture is taken of the
    // whole root window and then cut to the section's screen bounds, so screen coordinates serve
    // as image coordinates.
    void screenshot(const juce::String& name)
    {
        const auto screen = KV::Test::captureRootWindowWhen(
            [this](const juce::Image& shot) { return KV::Test::showsComponent(shot, *m_section); });
        ASSERT_TRUE(screen.isValid());
        // An EXPECT, not an ASSERT, so that a picture that does not match is still written and can
        // be looked at.
        EXPECT_TRUE(KV::Test::showsComponent(screen, *m_section)) << name << " is not painted as the section paints";
        const auto bounds = m_section->getScreenBounds();
        ASSERT_TRUE(KV::Test::writeArtefact(screen.getClippedImage(bounds), name).existsAsFile());
    }

    // Declared before the section and the window, so it is destroyed after them.
    KV::Test::KvScopedFakeAudioController m_controller;
    std::unique_ptr<KvWaveformSection> m_section;
    std::unique_ptr<KV::Test::KvTestWindow> m_window;
};

// ---------------------------------------------------------------------------------------------------------------
// Zoom and scroll

enum class Op
{
    ZoomIn,
    ZoomOut,
    Full,
    Wheel,
    Swipe
};

// One kind of input repeated a number of times. The buttons leave x and the deltas at their
// defaults; Wheel and Swipe pass them on. Both of these send the same wheel event, and the deltas
// decide what happens: a larger vertical one zooms, while a horizontal one at least as large
// scrolls. The op picks which checks apply afterwards.
struct ViewStep
{
    Op op;
    int times;
    int x = 0;
    float delta_x = 0.0f;
    float delta_y = 0.0f;
};

// Every side length under every sequence of buttons, wheel and swipes: the
// view stays inside the side with at least one sample, and the wheel keeps
// the sample under the mouse within a pixel (or a sample when one sample is
// wider than a pixel) unless the view had to stop at an end.
TEST_F(KvWaveformSectionTest, ZoomAndScrollKeepTheViewInsideTheSide)
{
    // The repeats are meant to run into the limits: 40 button steps of 0.03 would take the level
    // 1.2 down from 1. Swipes of 500 either way push against both ends, {0.3, 0.3} is the tie
    // between scrolling and zooming, and x 3 lies left of the area, which begins at 7.
    const std::vector<std::vector<ViewStep>> sequences{
        {{Op::ZoomIn, 40}, {Op::Swipe, 3, 600, -20.0f, 0.0f}, {Op::ZoomOut, 40}, {Op::ZoomIn, 5}, {Op::Full, 1}},
        {{Op::Wheel, 25, 300, 0.0f, 0.5f}, {Op::Swipe, 2, 300, 500.0f, 0.0f}, {Op::Swipe, 2, 300, -500.0f, 0.0f},
         {Op::Wheel, 30, 1100, 0.0f, -0.4f}},
        {{Op::Wheel, 10, 900, 0.0f, 1.0f}, {Op::Wheel, 4, 20, 0.0f, 2.0f}, {Op::Swipe, 4, 700, 0.3f, 0.3f},
         {Op::Wheel, 10, 1180, 0.0f, -1.0f}, {Op::Wheel, 3, 3, 0.0f, 0.7f}},
    };
    open(0);
    // An empty side, a single sample, two lengths on either side of the point where a
    // hundred-thousandth of the side reaches half a sample, and 20 minutes at 48 kHz. The same
    // section takes them one after another, so nothing of the previous side may remain.
    for (const int total : {0, 1, 49999, 50000, 57600000})
    {
        rebuild(total, {});
        enterDiscLayout(EventId::LoadProject);
        ASSERT_EQ(m_section->getTotalSamples(), total);
        ASSERT_EQ(m_section->isEnabled(), total > 0);
        for (std::size_t s = 0; s < sequences.size(); ++s)
        {
            // Each sequence starts from the whole side, so its steps do not depend on the one
            // before.
            m_section->zoom(true, true);
            for (const auto& step : sequences[s])
                for (int n = 0; n < step.times; ++n)
                {
                    SCOPED_TRACE(testing::Message() << "total " << total << " sequence " << s << " op "
                                                    << static_cast<int>(step.op) << " #" << n);
                    // The view before the step. The wheel check needs it to tell which sample was
                    // under the mouse, and the swipe check compares the zoom level with it.
                    const int start = m_section->getViewStart();
                    const double scale = m_section->getPixelsPerSample();
                    const double zoom = m_section->getZoomLevel();
                    switch (step.op)
                    {
                    case Op::ZoomIn: m_section->zoom(true, false); break;
                    case Op::ZoomOut: m_section->zoom(false, false); break;
                    case Op::Full: m_section->zoom(true, true); break;
                    case Op::Wheel:
                    case Op::Swipe:
                        KV::Test::turnMouseWheel(*m_section, {step.x, 120}, step.delta_x, step.delta_y);
                        break;
                    }
                    const int visible = m_section->getVisibleSamples();
                    const int new_start = m_section->getViewStart();
                    // An empty side must show nothing whatever the input. The remaining checks are
                    // left out, as they divide by the visible length and ask for at least one
                    // sample.
                    if (total == 0)
                    {
                        ASSERT_EQ(visible, 0);
                        ASSERT_EQ(new_start, 0);
                        continue;
                    }
                    ASSERT_EQ(visible, expectedVisible(total, m_section->getZoomLevel()));
                    ASSERT_GE(visible, 1);
                    ASSERT_GE(new_start, 0);
                    ASSERT_LE(new_start, total - visible);
                    ASSERT_DOUBLE_EQ(m_section->getPixelsPerSample(), static_cast<double>(area_width) / visible);
                    if (step.op == Op::Swipe)
                    {
                        // Equal magnitudes scroll: the zoom stays.
                        ASSERT_EQ(m_section->getZoomLevel(), zoom);
                    }
                    // A start at either end may have been clamped there, and then the sample under
                    // the mouse is allowed to move. The check therefore applies to views strictly
                    // between the ends.
                    if (step.op == Op::Wheel && new_start > 0 && new_start < total - visible)
                    {
                        const double before = start + (step.x - area_x) / scale;
                        const double after = new_start + (step.x - area_x) / m_section->getPixelsPerSample();
                        // The larger of one sample and the samples in one pixel; with 57600000
                        // samples in view a pixel holds about 48980. The small extra takes up
                        // floating-point error.
                        const double tolerance = std::max(1.0, 1.0 / m_section->getPixelsPerSample()) + 1e-6;
                        ASSERT_LE(std::abs(after - before), tolerance);
                    }
                }
            if (total > 0)
            {
                // However far the sequence zoomed and scrolled, one call must bring the whole side
                // back.
                m_section->zoom(true, true);
                EXPECT_EQ(m_section->getVisibleSamples(), total);
                EXPECT_EQ(m_section->getViewStart(), 0);
            }
        }
    }
}

// A wheel turn over a marker or the playhead zooms once, around the mouse
// in the section's coordinates.
TEST_F(KvWaveformSectionTest, AWheelTurnOverAChildZoomsOnce)
{
    // With these three tracks the second marker stands at x 399 and the playhead, at sample 72000,
    // at x 595. These are the two points the wheel is turned over below.
    const auto silence = [](int) { return 0.0f; };
    open(0, {{"One", 48000, silence}, {"Two", 48000, silence}, {"Three", 48000, silence}});
    m_controller->m_position = 72000;
    m_section->updatePlayhead();
    for (const juce::Point<int> over : {juce::Point<int>(399, 6), juce::Point<int>(595, 100)})
    {
        m_section->zoom(true, true);
        KV::Test::turnMouseWheel(*m_section, over, 0.0f, 0.2f);
        // A delta of 0.2 lowers the level by 0.2 * 0.05 = 0.01. If both the child and the section
        // handled the turn, the level would be 0.98.
        EXPECT_NEAR(m_section->getZoomLevel(), 0.99, 1e-9) << over.toString();
        const int visible = expectedVisible(144000, 0.99);
        // The samples that leave the view are shared out by where the mouse is. 144000 - 128340 =
        // 15660 go; x 399 is a third of the way across, so the view starts at 5220, and x 595 is
        // half way, so it starts at 7830. Child coordinates taken for section ones would give
        // another start.
        EXPECT_EQ(m_section->getViewStart(),
                  static_cast<long long>(over.x - area_x) * (144000 - visible) / area_width);
    }
}

// With no area to zoom around, a wheel turn changes nothing (and divides by nothing).
TEST_F(KvWaveformSectionTest, WheelZoomIsIgnoredWhileTheAreaHasNoWidth)
{
    open(0, {{"One", 48000, [](int) { return 0.0f; }}});
    // The margins take 14 px in all, so this width leaves an area of 0 px.
    m_section->setSize(14, strip_height);
    const double zoom = m_section->getZoomLevel();
    KV::Test::turnMouseWheel(*m_section, {5, 100}, 0.0f, 1.0f);
    EXPECT_EQ(m_section->getZoomLevel(), zoom);
    EXPECT_GE(m_section->getVisibleSamples(), 1);
}

// ---------------------------------------------------------------------------------------------------------------
// Mouse

TEST_F(KvWaveformSectionTest, ClicksDragsAndDoubleClicksMoveThePlayPosition)
{
    const auto silence = [](int) { return 0.0f; };
    open(0, {{"One", 48000, silence}, {"Two", 48000, silence}, {"Three", 48000, silence}});
    const int total = 144000;
    const double scale = static_cast<double>(area_width) / total;
    ASSERT_EQ(m_section->getVisibleSamples(), total);
    ASSERT_EQ(m_section->getTrackMarkers().size(), 3);
    // The marker's line is at x 399 and its bounds begin 7 px before that, at 392.
    EXPECT_EQ(m_section->getTrackMarkers()[1]->getBounds(), juce::Rectangle<int>(392, 0, m_section->getTrackMarkers()[1]->getWidth(), strip_height));

    // Puts the playhead somewhere without a seek by the user and then empties the record, so that
    // what is found in it afterwards comes from the input under test.
    const auto placePlayhead = [this](int sample)
    {
        m_controller->m_position = sample;
        m_section->updatePlayhead();
        m_controller->m_positions.clear();
    };
    placePlayhead(72000);
    ASSERT_TRUE(m_section->getPlayhead().isVisible());
    // Sample 72000 is 588 px into the area, at x 595. The playhead is 25 px wide and centred
    // there, and 582.5 is cut to 582.
    ASSERT_EQ(m_section->getPlayhead().getBounds(), juce::Rectangle<int>(582, 0, 25, strip_height));

    // An input and the exact list of positions the controller must have recorded after it. An
    // empty list means that the input must not seek.
    struct Case
    {
        const char* what;
        std::function<void()> input;
        std::vector<int> positions;
    };
    // The lists are compared whole, so a seek too many fails as well: the drag over 700 to 800
    // must record the single position 96979, from where it was released. Releasing at x 1300 would
    // give a sample past the end and is held at 144000.
    const std::vector<Case> cases{
        {"click in the area", [this] { KV::Test::clickMouse(*m_section, {300, 100}); },
         {expectedSeek(0, scale, 300, total)}},
        {"press and release on the playhead", [this] { KV::Test::clickMouse(*m_section, {595, 100}); }, {}},
        {"playhead dragged and released",
         [this] { KV::Test::dragMouse(*m_section, {{595, 100}, {700, 100}, {800, 100}}); },
         {expectedSeek(0, scale, 800, total)}},
        {"playhead released past the right end",
         [this] { KV::Test::dragMouse(*m_section, {{595, 100}, {1000, 100}, {1300, 100}}); }, {total}},
        {"double-click left of the area", [this] { KV::Test::doubleClickMouse(*m_section, {2, 100}); }, {0}},
        {"double-click on a marker's flag", [this] { KV::Test::doubleClickMouse(*m_section, {399, 6}); }, {48000}},
        {"double-click on a marker's title", [this] { KV::Test::doubleClickMouse(*m_section, {420, 8}); }, {48000}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        placePlayhead(72000);
        c.input();
        EXPECT_EQ(m_controller->m_positions, c.positions);
        EXPECT_FALSE(m_section->getPlayhead().isDragging());
        // Lets the messages this input posted arrive now, so they cannot act on the playhead
        // placed for the next case.
        ASSERT_TRUE(KV::Test::deliverPosted());
    }
    // Lower on the marker's line its clicks and its double-click all seek
    // to the sample under the mouse, not to the track's start.
    placePlayhead(72000);
    // x 399 gives 391 px and so sample 47877, which differs from the track's start at 48000. That
    // makes the two kinds of seek distinguishable.
    KV::Test::doubleClickMouse(*m_section, {399, 150});
    // Without this check the loop below would pass on an empty record.
    ASSERT_FALSE(m_controller->m_positions.empty());
    for (const int position : m_controller->m_positions)
        EXPECT_EQ(position, expectedSeek(0, scale, 399, total));
    // The view never moved: every click above was inside it.
    EXPECT_EQ(m_section->getViewStart(), 0);
}

// Checks that a drag beginning on the waveform, away from the playhead, moves the view with the
// mouse and never seeks. The view has to be zoomed in first, because a view of the whole side has
// nowhere to go.
TEST_F(KvWaveformSectionTest, PanningMovesTheViewAndStopsAtTheEnds)
{
    const auto silence = [](int) { return 0.0f; };
    open(0, {{"One", 48000, silence}, {"Two", 48000, silence}, {"Three", 48000, silence}});
    for (int i = 0; i < 2; ++i)
        m_section->zoom(true, false);
    const int visible = m_section->getVisibleSamples();
    // Two button steps lower the level from 1 to 0.94, which leaves 72171 of 144000 samples in
    // view.
    ASSERT_EQ(visible, expectedVisible(144000, 0.94));
    const int start = m_section->getViewStart();
    const double scale = m_section->getPixelsPerSample();
    m_controller->m_positions.clear();

    KV::Test::dragMouse(*m_section, {{400, 100}, {450, 100}, {500, 100}});
    // Dragging to the right brings earlier samples into view, so the start falls by the samples in
    // 100 px, about 6137, and stops at 0 at the earliest.
    EXPECT_EQ(m_section->getViewStart(), std::clamp(static_cast<int>(std::nearbyint(start - 100 / scale)), 0, 144000 - visible));
    KV::Test::dragMouse(*m_section, {{200, 100}, {1180, 100}});
    EXPECT_EQ(m_section->getViewStart(), 0);
    // One drag over 1170 px moves the view by about 71803 samples, 26 short of the last possible
    // start at 71829, so a single drag from the beginning would not reach the end.
    for (int i = 0; i < 3; ++i)
        KV::Test::dragMouse(*m_section, {{1180, 100}, {600, 100}, {10, 100}});
    EXPECT_EQ(m_section->getViewStart(), 144000 - visible);
    EXPECT_TRUE(m_controller->m_positions.empty()) << "a pan does not seek";
}

// ---------------------------------------------------------------------------------------------------------------
// States and messages

TEST_F(KvWaveformSectionTest, LeavingTheLayoutStateMarksWhatMustBeRedrawn)
{
    const auto silence = [](int) { return 0.0f; };
    open(0, {{"One", 4800, silence}});
    // An event that leaves the layout state, and whether the master and the preview waveform must
    // be marked for redrawing after it.
    struct Case
    {
        EventId event;
        bool master;
        bool preview;
    };
    // A side switch changes no side's data: the side selected is shown with
    // the overviews it keeps, so nothing is made anew.
    const std::vector<Case> cases{
        {EventId::SwitchCurrentSide, false, false}, {EventId::AddTracks, true, false},
        {EventId::RemoveSides, true, false},      {EventId::RemoveTracks, true, false},
        {EventId::MoveTracks, true, false},       {EventId::LoadProject, true, false},
        {EventId::NewProject, false, false},      {EventId::GenerateGroove, false, false},
        {EventId::SaveProject, false, false},     {EventId::AddSide, false, false},
    };
    // The cases share one section, so a mark or a job left over from one would spoil the next.
    // That is why each ends idle and enabled.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(StateMachineClient::getEventIdName(static_cast<int>(c.event)));
        m_section->StateExit(StateId::DiscLayout, KV::Test::stateEvent(c.event));
        EXPECT_FALSE(m_section->isEnabled());
        EXPECT_EQ(m_section->isMasterUpdateNeeded(), c.master);
        EXPECT_EQ(m_section->isPreviewUpdateNeeded(), c.preview);
        // The processing state is entered for each event, even those that never lead to it, to
        // show that the busy sign depends on the redraw mark and not on the state alone.
        m_section->StateEntry(StateId::TracksProcessing, KV::Test::stateEvent(c.event));
        EXPECT_EQ(m_section->isBusy(), c.master);
        m_section->StateEntry(StateId::DiscLayout, KV::Test::stateEvent(EventId::TracksProcessingDidFinish));
        // The layout entry turns the mark into jobs and clears it at once, so from here on it is
        // the pending jobs that keep the section busy.
        EXPECT_EQ(m_section->getPendingThumbnailJobs() > 0, c.master) << "thumbnails made again";
        EXPECT_FALSE(m_section->isMasterUpdateNeeded());
        EXPECT_FALSE(m_section->isPreviewUpdateNeeded());
        // Busy until the thumbnails made again are done.
        EXPECT_EQ(m_section->isBusy(), c.master);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_section->getPendingThumbnailJobs() == 0; }));
        // The job count reaching 0 may come before the last messages have arrived, so these are
        // delivered before the busy state is checked.
        ASSERT_TRUE(KV::Test::deliverPosted());
        EXPECT_FALSE(m_section->isBusy());
        EXPECT_TRUE(m_section->isEnabled());
    }
}

// A cancelled track operation makes no thumbnails; the next entry of the
// layout state, whatever left it, makes them.
TEST_F(KvWaveformSectionTest, ACancelledTrackOperationLeavesTheThumbnailsForTheNextEntry)
{
    const auto silence = [](int) { return 0.0f; };
    open(0, {{"One", 4800, silence}});
    m_section->StateExit(StateId::DiscLayout, KV::Test::stateEvent(EventId::AddTracks));
    m_section->StateEntry(StateId::TracksProcessing, KV::Test::stateEvent(EventId::AddTracks));
    EXPECT_TRUE(m_section->isBusy());
    m_section->StateEntry(StateId::DiscLayout, KV::Test::stateEvent(EventId::TracksProcessingDidCancel));
    // After a cancel the mark stays set with no job behind it. The section must not be busy then,
    // as no job would report back to end it.
    EXPECT_EQ(m_section->getPendingThumbnailJobs(), 0u);
    EXPECT_TRUE(m_section->isMasterUpdateNeeded());
    EXPECT_FALSE(m_section->isBusy());

    // Saving marks nothing by itself, as the table in the test before shows, so a mark found here
    // comes from the cancelled operation.
    m_section->StateExit(StateId::DiscLayout, KV::Test::stateEvent(EventId::SaveProject));
    EXPECT_TRUE(m_section->isMasterUpdateNeeded());
    m_section->StateEntry(StateId::DiscLayout, KV::Test::stateEvent(EventId::ProjectProcessingDidFinish));
    EXPECT_GT(m_section->getPendingThumbnailJobs(), 0u);
    EXPECT_FALSE(m_section->isMasterUpdateNeeded());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_section->getPendingThumbnailJobs() == 0; }));
}

// Here the marks are set on leaving the groove state, not the layout state, and they cover the
// preview too, which none of the events in the table above does.
TEST_F(KvWaveformSectionTest, AGrooveRunDropsTheIssuesAndRedrawsBothWaveforms)
{
    const auto silence = [](int) { return 0.0f; };
    open(0, {{"One", 4800, silence}},
         {KV::Test::makeIssue(KvAnalysisParameter::Velocity, KvIssueLevel::Warning, 10, 20)});
    m_section->updateIssues();
    ASSERT_EQ(m_section->getIssues().size(), 1u);
    m_section->StateExit(StateId::GrooveProcessing, KV::Test::stateEvent(EventId::GrooveProcessingDidFinish));
    EXPECT_TRUE(m_section->getIssues().empty());
    EXPECT_TRUE(m_section->isMasterUpdateNeeded());
    EXPECT_TRUE(m_section->isPreviewUpdateNeeded());
}

// The busy overlay goes when a thumbnail job reports back, and at once when
// no job could start (an empty side, or the project data locked by a writer).
TEST_F(KvWaveformSectionTest, EffectSettingsChangedEndsBusyWhenNoJobStarts)
{
    // How the side is set up, whether a writer holds the project data, and whether the section
    // must still be busy when the message after the settings change arrives.
    struct Case
    {
        const char* what;
        int bare_length;
        bool with_audio;
        bool locked;
        bool busy_at_delivery;
    };
    const std::vector<Case> cases{
        {"a side with audio", 0, true, false, true},
        {"a side without audio", 0, false, false, false},
        {"project data locked by a writer", 0, true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.with_audio)
            open(0, {{"One", 480000, [](int i) { return (i % 2) ? 0.5f : -0.5f; }}});
        else
            open(c.bare_length, {});
        // Taken after open(), which has to read the project to make the first thumbnails, and
        // before the message, so that the section finds the data locked when it wants to start a
        // job.
        std::unique_ptr<KV::Test::KvProjectDataLockHolder> writer;
        if (c.locked)
        {
            writer = std::make_unique<KV::Test::KvProjectDataLockHolder>(KV::ProjectHandling::AccessType::Write);
            ASSERT_TRUE(writer->isHeld());
        }
        // A message posted right after it arrives before any job's report.
        bool busy_at_delivery = false;
        // Serves as a marker in the queue. The settings message is posted first and so handled
        // first, and the callback then notes the busy state right behind it. The flag it writes is
        // declared before it and outlives it.
        KvDeliveryProbe<KV::Messaging::KvMessageId::TrackTitlesChanged> next;
        next.m_on_received = [&] { busy_at_delivery = m_section->isBusy(); };
        KV::Messaging::KvMessageHandler::postMessageAsync(new KvWaveformSection::MessageEffectSettingsChanged());
        KV::Messaging::KvMessageHandler::postMessageAsync(new KvWaveformSection::MessageTrackTitlesChanged());
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return next.m_received > 0; }));
        EXPECT_EQ(busy_at_delivery, c.busy_at_delivery);
        // The lock must not outlast the case, as the next one builds a new side.
        writer.reset();
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
            [this] { return !m_section->isBusy() && m_section->getPendingThumbnailJobs() == 0; },
            std::chrono::seconds(60)));
        // Each case opens its own section, and open() needs the old window and section gone, in
        // that order.
        TearDown();
    }
}

// Goes through the section's outside triggers one after another on the same section: the analysis
// parameter, a renamed track and a moving play position.
TEST_F(KvWaveformSectionTest, MessagesAndTheAnalysisParameterUpdateTheView)
{
    const auto silence = [](int) { return 0.0f; };
    open(0, {{"One", 48000, silence}, {"Two", 48000, silence}},
         {KV::Test::makeIssue(KvAnalysisParameter::Width, KvIssueLevel::Error, 100, 200),
          KV::Test::makeIssue(KvAnalysisParameter::Width, KvIssueLevel::Warning, 300, 400),
          KV::Test::makeIssue(KvAnalysisParameter::Velocity, KvIssueLevel::Warning, 500, 600)});
    auto* state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();

    // The parameter selected for display chooses the issues.
    state->setAnalysisParameter(KvAnalysisParameter::Width);
    // No message loop is pumped between setting the parameter and this check, so the section must
    // have updated its issues within the call.
    EXPECT_EQ(m_section->getIssues().size(), 2u);
    state->setAnalysisParameter(KvAnalysisParameter::Velocity);
    ASSERT_EQ(m_section->getIssues().size(), 1u);
    EXPECT_EQ(m_section->getIssues()[0].m_start_sample.get(), 500);

    // A writer holding the project data keeps the copy as it was.
    {
        KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        state->setAnalysisParameter(KvAnalysisParameter::Width);
        // The one Velocity issue must remain. Two would mean that the section had read the Width
        // issues past the lock, and none that it had dropped its copy when it could not read.
        EXPECT_EQ(m_section->getIssues().size(), 1u);
    }

    // A renamed track shows its new title.
    KV::Test::editProject([](KV::Data::KvSide& side, KV::Data::KvProjectSettings&)
                          { side.getTrackRef(1).setTrackTitle("Renamed"); });
    // Once the probe has counted the message, the section has handled it too, so its markers can
    // be read.
    KvDeliveryProbe<KV::Messaging::KvMessageId::TrackTitlesChanged> titles;
    KV::Messaging::KvMessageHandler::postMessageAsync(new KvWaveformSection::MessageTrackTitlesChanged());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return titles.m_received > 0; }));
    ASSERT_EQ(m_section->getTrackMarkers().size(), 2);
    EXPECT_EQ(m_section->getTrackMarkers()[1]->getTitle(), "Renamed");

    // A position outside the view centres the view on it; one inside leaves it.
    for (int i = 0; i < 20; ++i)
        m_section->zoom(true, false);
    // Twenty steps of 0.03 bring the level to 0.4, where a thousandth of the 96000 samples is in
    // view: 96.
    const int visible = m_section->getVisibleSamples();
    // Moves the play position and waits until the change has been delivered. The probe is new for
    // each call, so its count starts at 0 and an earlier move cannot end the wait.
    const auto follow = [this](int position)
    {
        KvDeliveryProbe<KV::Messaging::KvMessageId::AudioPlaybackPositionChanged> moved;
        m_controller->setPlayheadPosition(position);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return moved.m_received > 0; }));
    };
    follow(90000);
    // The view starts half its length before the position: 90000 - 48 = 89952.
    EXPECT_EQ(m_section->getViewStart(), 90000 - visible / 2);
    EXPECT_TRUE(m_section->getPlayhead().isVisible());
    const int start = m_section->getViewStart();
    follow(start + 3);
    EXPECT_EQ(m_section->getViewStart(), start);
    follow(95999);
    // Centring on 95999 would start the view at 95951 and show samples past the end, so it is held
    // at the last start, 96000 - 96 = 95904. Position 0 below is held at the start in the same
    // way.
    EXPECT_EQ(m_section->getViewStart(), 96000 - visible);
    follow(0);
    EXPECT_EQ(m_section->getViewStart(), 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Pictures

// Three one-second tracks of a square wave at full scale, half scale and
// silence, drawn through the real thumbnails: each band's column reaches
// 0.65 of its half height times the amplitude; silence leaves the panel.
TEST_F(KvWaveformSectionTest, PaintingShowsAmplitudesGridAndIssueMarks)
{
    const auto square = [](float amplitude) { return [amplitude](int i) { return (i % 2) ? amplitude : -amplitude; }; };
    // Each track fills 392 px. The third issue begins at 200000, past the end of the side at
    // 144000, so painting also has to cope with a mark that lies outside the view.
    open(0, {{"Full", 48000, square(1.0f)}, {"Half", 48000, square(0.5f)}, {"Silence", 48000, square(0.0f)}},
         {KV::Test::makeIssue(KvAnalysisParameter::Velocity, KvIssueLevel::Warning, 9600, 19200),
          KV::Test::makeIssue(KvAnalysisParameter::Velocity, KvIssueLevel::Error, 57600, 62400),
          KV::Test::makeIssue(KvAnalysisParameter::Velocity, KvIssueLevel::Error, 200000, 300000)});
    InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>()->setAnalysisParameter(
        KvAnalysisParameter::Velocity);
    // Puts the playhead near x 1150, clear of the columns and marks examined below.
    m_controller->m_position = 140000;
    m_section->updatePlayhead();
    const auto image = snapshot();

    const juce::Colour panel(0xff101010);
    const juce::Colour wave(0xffbfbfbf);
    const juce::Colour major(0xff404040);
    const juce::Colour minor(0xff333333);
    const int area_y = 18;
    // The area is 194 px high from y 18, so each channel's band is 97 px high and the upper one is
    // centred at 66.5.
    const int area_h = strip_height - 15 - 6;
    // Channel bands: two halves of the area.
    const double band_h = area_h / 2.0;
    const double band_centre = area_y + band_h / 2.0;
    // Each column lies 20 px right of its track's middle, where a major grid line runs (203, 595,
    // 987), so the panel is found above and below the wave.
    for (const auto& [x, amplitude] : std::vector<std::pair<int, double>>{{223, 1.0}, {615, 0.5}, {1007, 0.0}})
    {
        SCOPED_TRACE(testing::Message() << "column " << x);
        // At full scale the wave reaches 0.65 * 48.5 = 31.5 px either way, from about y 35 to 98;
        // at half scale 15.8 px, from about 50.7 to 82.3. The probes stand two or three pixels off
        // those edges to allow for rounding.
        const double reach = 0.65 * band_h / 2.0 * amplitude;
        if (amplitude > 0.0)
        {
            KV_EXPECT_PIXEL(image, x, static_cast<int>(band_centre - reach) + 2, wave.getARGB());
            KV_EXPECT_PIXEL(image, x, static_cast<int>(band_centre + reach) - 2, wave.getARGB());
            KV_EXPECT_PIXEL(image, x, static_cast<int>(band_centre - reach) - 3, panel.getARGB());
            KV_EXPECT_PIXEL(image, x, static_cast<int>(band_centre + reach) + 3, panel.getARGB());
            // The wave ends on whole pixels: no blend of it with the panel.
            for (int y = static_cast<int>(band_centre - reach) - 6; y <= static_cast<int>(band_centre + reach) + 6; ++y)
            {
                const auto pixel = image.getPixelAt(x, y);
                EXPECT_TRUE(pixel == wave || pixel == panel || pixel == minor || pixel == major)
                    << "y " << y << ": " << pixel.toDisplayString(false);
            }
        }
        else
        {
            // Only the lines at the centre of each band and of the area.
            const double centres[] = {band_centre, band_centre + band_h, std::nearbyint(area_y + area_h * 0.5)};
            // Rows within 2 px of a centre line are left out: 65 to 67 in the upper band and 113
            // to 116 at the middle of the area. The other rows examined must show the bare panel,
            // which proves that silence draws no wave.
            for (int y = area_y + 16; y < area_y + area_h - 1; ++y)
                if (std::none_of(std::begin(centres), std::end(centres),
                                 [y](double centre) { return std::abs(y + 0.5 - centre) < 2.0; }))
                {
                    KV_EXPECT_PIXEL(image, x, y, panel.getARGB());
                }
            KV_EXPECT_PIXEL(image, x, static_cast<int>(std::nearbyint(area_y + area_h * 0.5)), major.getARGB());
        }
    }
    // 3 s in view: a major line every 0.5 s (196 px) and minor ones every 0.1 s.
    const int free_row = 105;
    // Row 105 lies between the two bands' waves: the upper one ends near 98 and the lower one
    // begins near 132, so grid and marks are seen without a wave over them.
    for (const int x : {203, 399, 595})
        KV_EXPECT_PIXEL(image, x, free_row, major.getARGB());
    // Minor lines are 39.2 px apart: 0.1 s is at x 46.2, 0.7 s at 281.4 and 0.8 s at 320.6. The
    // panel check at x 26 falls halfway between the area's edge and the first of them.
    for (const int x : {46, 281, 321})
        KV_EXPECT_PIXEL(image, x, free_row, minor.getARGB());
    KV_EXPECT_PIXEL(image, 26, free_row, panel.getARGB());
    // Issue marks at 0.4 alpha over the panel: warning 0.2-0.4 s, error 1.2-1.3 s.
    KV_EXPECT_PIXEL(image, 100, free_row, panel.interpolatedWith(juce::Colour(0xffdbad03), 0.4f).getARGB());
    // The error mark runs from x 477 to 517 and the warning from 85 to 164. The probes at 485 and
    // 100 lie inside the marks but off the grid lines.
    KV_EXPECT_PIXEL(image, 485, free_row, panel.interpolatedWith(juce::Colour(0xffe10b0b), 0.4f).getARGB());
    // Each mark carries its icon at its middle: pixels there that are
    // neither the mark over the panel nor the mark over the centre line.
    for (const auto& [centre_x, mark] : std::vector<std::pair<int, juce::Colour>>{{125, juce::Colour(0xffdbad03)},
                                                                                  {497, juce::Colour(0xffe10b0b)}})
    {
        const int centre_y = area_y + area_h / 2;
        int icon_pixels = 0;
        for (int y = centre_y - 8; y <= centre_y + 8; ++y)
            for (int x = centre_x - 8; x <= centre_x + 8; ++x)
            {
                const auto pixel = image.getPixelAt(x, y);
                if (!KV::Test::isNearColour(pixel, panel.interpolatedWith(mark, 0.4f))
                    && !KV::Test::isNearColour(pixel, major.interpolatedWith(mark, 0.4f)))
                    ++icon_pixels;
            }
        // The window is 17 by 17 pixels. A grid line one pixel wide running down it gives at most
        // 17 differing pixels, so a line alone stays below the limit of 20.
        EXPECT_GE(icon_pixels, 20) << "no icon on the mark at x " << centre_x;
    }
}

// Zoomed in, the section draws the detailed thumbnail; while that one is
// generated (its job has reset it and not filled it yet) the overview stands
// in. Either draws a burst of 96 samples where it lies against the time
// grid: the overview not half an overview sample (24 samples, 6 px here)
// early, so the waveform does not jump when the detailed one is done.
TEST_F(KvWaveformSectionTest, TheOverviewStandingInWhileTheDetailedIsGeneratedIsNotShifted)
{
    // A side this short is drawn from the detailed thumbnail even when shown whole, at 0.245 px a
    // sample, so the test needs no zooming.
    constexpr int total = 4800;
    constexpr int burst_start = 2400; // on a boundary of the overview's 48-sample steps
    constexpr int burst_end = 2496;
    open(0, {{"Burst", total,
              [](int i) { return i >= burst_start && i < burst_end ? ((i % 2) ? 1.0f : -1.0f) : 0.0f; }}});
    ASSERT_EQ(m_section->getVisibleSamples(), total);
    const double scale = static_cast<double>(area_width) / total;
    ASSERT_GT(scale, 0.01) << "zoomed in past the scale the detailed thumbnail is drawn from";
    // The burst covers x 595 to 619. One overview step of 48 samples is 11.76 px wide, so a shift
    // of half a step is large enough to be seen.
    const int left = area_x + static_cast<int>(std::floor(burst_start * scale));
    const int right = area_x + static_cast<int>(std::ceil(burst_end * scale));
    const juce::Colour wave(0xffbfbfbf);
    // Halfway between the upper band's centre and the burst's peak.
    const int row = 18 + (strip_height - 21) / 4 - static_cast<int>(0.65 * (strip_height - 21) / 4.0 / 2.0);
    // Looks at one row through the burst: the wave must fill it to within 2 px of both edges and
    // be missing from 3 px outside them. A picture 6 px early would colour x 589 to 592 on the
    // left and leave the last columns on the right empty.
    const auto expectBurstInPlace = [&](const juce::Image& image)
    {
        for (int x = left + 2; x <= right - 2; ++x)
            KV_EXPECT_PIXEL(image, x, row, wave.getARGB());
        for (const int x : {left - 8, left - 6, left - 4, left - 3, right + 3, right + 4, right + 6, right + 8})
            EXPECT_FALSE(KV::Test::isNearColour(image.getPixelAt(x, row), wave)) << "wave drawn at x " << x;
    };
    {
        SCOPED_TRACE("detailed");
        expectBurstInPlace(snapshot());
    }
    // First the finished detailed thumbnail was drawn. Now it is emptied by hand, as a starting
    // job would do, so the second snapshot must come from the overview without a race against a
    // real job.
    const auto detailed = m_section->getThumbnail(KV::Waveform::KvAudioThumbnailType::DetailedMaster);
    ASSERT_NE(detailed, nullptr);
    detailed->reset(2, rate, total);
    ASSERT_FALSE(detailed->isFullyLoaded());
    {
        SCOPED_TRACE("overview standing in");
        expectBurstInPlace(snapshot());
    }
}

// Writes three pictures of a 20-minute side: whole, zoomed in and busy. Apart from the conditions
// that make the pictures meaningful, it checks that the screen shows what the section paints.
TEST_F(KvWaveformSectionTest, ScreenshotsOverviewZoomedAndBusy)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    constexpr int track = 24000000;
    const auto music = [](double loudness)
    {
        return [loudness](int i)
        {
            const double t = i / rate;
            // Runs between 0.1 and 1.0, so with a loudness of at most 1 the samples stay within
            // full scale while the waveform swells and fades visibly.
            const double envelope = 0.55 + 0.45 * std::sin(t * 0.07) * std::sin(t * 0.31);
            return static_cast<float>(loudness * envelope * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t));
        };
    };
    open(0, {{"Opening Theme", track, music(0.9)}, {"Second Movement", track, music(0.6)},
             {"Finale", 57600000 - 2 * track, music(1.0)}},
         {KV::Test::makeIssue(KvAnalysisParameter::Velocity, KvIssueLevel::Warning, 13000000, 15400000),
          KV::Test::makeIssue(KvAnalysisParameter::Velocity, KvIssueLevel::Error, 40000000, 41500000)});
    InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>()->setAnalysisParameter(
        KvAnalysisParameter::Velocity);
    m_controller->m_position = 30000000;
    m_section->updatePlayhead();
    m_section->repaint();
    screenshot("waveform-overview.png");

    // 1.6 s around 03:00: one wheel turn from the whole side to the zoom
    // level of 1.6 s, then the least turns until the view is within it.
    const double target = 1.0 + std::log10(76800.0 / 57600000.0) / 5.0;
    KV::Test::turnMouseWheel(*m_section, {600, 100}, 0.0f, static_cast<float>((1.0 - target) / 0.05));
    // The single turn may end a few samples above the target through rounding. Each small turn
    // takes off about 4 samples, so even 100 of them remove less than 450 and the view stays above
    // the 76000 checked below.
    for (int i = 0; i < 100 && m_section->getVisibleSamples() > 76800; ++i)
        KV::Test::turnMouseWheel(*m_section, {600, 100}, 0.0f, 0.0001f);
    // 8640000 samples are 180 s. The view around the mouse lies near sample 29 million, so this
    // position is outside it and the view centres on it once the message is delivered.
    m_controller->setPlayheadPosition(8640000);
    ASSERT_TRUE(KV::Test::deliverPosted());
    ASSERT_LE(m_section->getVisibleSamples(), 76800);
    ASSERT_GT(m_section->getVisibleSamples(), 76000);
    screenshot("waveform-zoomed.png");

    // A groove run starts: the view stays, dimmed under the busy sign.
    const int markers = m_section->getTrackMarkers().size();
    // Leaving the layout state for a groove run is enough to turn the busy sign on; the groove
    // state itself is not entered here.
    m_section->StateExit(StateId::DiscLayout, KV::Test::stateEvent(EventId::GenerateGroove));
    EXPECT_TRUE(m_section->isBusy());
    EXPECT_TRUE(m_section->getPlayhead().isVisible());
    EXPECT_TRUE(m_section->getZoomInButton().isVisible());
    EXPECT_EQ(m_section->getTrackMarkers().size(), markers);
    screenshot("waveform-busy.png");
}

// A groove run holds the project data from its start to its end: all the
// while the section shows the side as it stood (wave, time labels, issue
// marks, markers, playhead, zoom buttons) dimmed under the busy sign, and
// takes no click. After the run it stays so until the waveforms made again
// are done, then shows them with the view following the play position.
TEST_F(KvWaveformSectionTest, AGrooveRunShowsTheSideWholeAndBusyUntilItsWaveformIsMadeAgain)
{
    const auto square = [](float amplitude) { return [amplitude](int i) { return (i % 2) ? amplitude : -amplitude; }; };
    open(0, {{"First", 96000, square(0.8f)}, {"Second", 96000, square(0.4f)}},
         {KV::Test::makeIssue(KvAnalysisParameter::Velocity, KvIssueLevel::Warning, 20000, 40000)});
    InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>()->setAnalysisParameter(
        KvAnalysisParameter::Velocity);
    m_controller->m_position = 120000;
    m_section->updatePlayhead();
    // Title and start sample of the visible markers, so that one comparison covers their number,
    // order, names and places.
    const auto markers = [this]
    {
        std::vector<std::pair<juce::String, int>> shown;
        for (const auto* marker : m_section->getTrackMarkers())
            if (marker->isVisible())
                shown.emplace_back(marker->getTitle(), marker->getStartSample());
        return shown;
    };
    const std::vector<std::pair<juce::String, int>> tracks{{"First", 0}, {"Second", 96000}};
    ASSERT_EQ(markers(), tracks);
    ASSERT_TRUE(m_section->getPlayhead().isVisible());
    const auto playhead = m_section->getPlayhead().getBounds();
    const juce::Image before = snapshot();
    // Taken while the section is still idle; the parts that the busy state adds are joined to this
    // list before the pictures are compared.
    auto apart = KV::Test::partsDrawnApart(*m_section);

    {
        // Held for the whole block, as a run would hold it. With the project data locked the
        // section cannot read the side again and has to go on showing what it already has.
        KV::Test::KvProjectDataLockHolder run(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(run.isHeld());
        m_section->StateExit(StateId::DiscLayout, KV::Test::stateEvent(EventId::GenerateGroove));
        m_section->StateEntry(StateId::GrooveProcessing, KV::Test::stateEvent(EventId::GenerateGroove));
        // The play position moves meanwhile, and the window asks for the playhead.
        m_controller->setPlayheadPosition(10000);
        ASSERT_TRUE(KV::Test::deliverPosted());
        m_section->updatePlayhead();
        // Together with the delivered position and updatePlayhead() this gives the section three
        // occasions to lay itself out anew. None of them may move the playhead or lose a marker
        // while the run lasts.
        m_section->resized();

        EXPECT_TRUE(m_section->isBusy());
        ASSERT_NE(KV::Test::busySign(*m_section), nullptr);
        EXPECT_TRUE(KV::Test::busySign(*m_section)->isVisible());
        EXPECT_EQ(markers(), tracks);
        EXPECT_TRUE(m_section->getPlayhead().isVisible());
        EXPECT_EQ(m_section->getPlayhead().getBounds(), playhead);
        for (auto* button : {&m_section->getZoomInButton(), &m_section->getZoomOutButton(),
                             &m_section->getZoomFullButton()})
            EXPECT_TRUE(button->isVisible());
        const juce::Image busy = snapshot();
        // Joined with the parts from before the run, so that a pixel covered in either picture is
        // left out. The busy sign itself comes in only now that it is visible.
        apart.add(KV::Test::partsDrawnApart(*m_section));
        // Zero means that each remaining pixel is the earlier one under the overlay. Pictures of
        // different sizes give -1 and fail here as well.
        EXPECT_EQ(KV::Test::countPixelsNotDimmed(before, busy, apart), 0);
        // The count is turned round: inside the sign's own place there must be pixels that dimming
        // alone does not explain.
        EXPECT_GT(KV::Test::countPixelsNotDimmed(before, busy, KV::Test::busySignParts(*m_section), true), 100)
            << "the busy sign is not drawn";
        // The position set during the run is not a click, so the record is emptied before the
        // input is tried.
        m_controller->m_positions.clear();
        KV::Test::clickMouse(*m_section, {300, 100});
        KV::Test::turnMouseWheel(*m_section, {300, 100}, 0.0f, 1.0f);
        EXPECT_TRUE(m_controller->m_positions.empty()) << "a click while busy moved the play position";
        EXPECT_EQ(m_section->getVisibleSamples(), 192000) << "a wheel turn while busy zoomed";
    }

    // The lock is released by now. The entry below could start no thumbnail job while a writer
    // held the project data.
    m_section->StateExit(StateId::GrooveProcessing, KV::Test::stateEvent(EventId::GrooveProcessingDidFinish));
    m_section->StateEntry(StateId::DiscLayout, KV::Test::stateEvent(EventId::GrooveProcessingDidFinish));
    ASSERT_GT(m_section->getPendingThumbnailJobs(), 0u);
    EXPECT_TRUE(m_section->isBusy()) << "shown ready while its waveform is being made";
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [this] { return !m_section->isBusy() && m_section->getPendingThumbnailJobs() == 0; }, std::chrono::seconds(60)));
    EXPECT_FALSE(KV::Test::busySign(*m_section)->isVisible());
    EXPECT_TRUE(m_section->isEnabled());
    const auto overview = m_section->getThumbnail(KV::Waveform::KvAudioThumbnailType::Master);
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(overview->isFullyLoaded());
    EXPECT_EQ(markers(), tracks);
    // The playhead at the position it moved to: 10000 of 192000 samples.
    const double scale = static_cast<double>(area_width) / 192000;
    // 10000 samples are 61.25 px, at x 68.25. That rounds to 68, less 12.5 gives 55.5, cut to 55.
    EXPECT_EQ(m_section->getPlayhead().getX(), static_cast<int>(std::nearbyint(10000 * scale + area_x) - 12.5));
    // The wave of both tracks again, undimmed: 0.8 and 0.4 of the band's reach.
    const juce::Image after = snapshot();
    const juce::Colour wave(0xffbfbfbf);
    const int band_centre = 18 + (strip_height - 21) / 4;
    // One column in each track, both clear of the markers, the playhead and the issue mark at x
    // 129 to 252. The wave reaches 25.2 px up at 0.8 and 12.6 px at 0.4, so the undimmed colour is
    // looked for at y 42 and 55.
    for (const auto& [x, amplitude] : std::vector<std::pair<int, double>>{{300, 0.8}, {900, 0.4}})
    {
        const double reach = 0.65 * (strip_height - 21) / 4.0 * amplitude;
        KV_EXPECT_PIXEL(after, x, static_cast<int>(band_centre - reach) + 2, wave.getARGB());
    }
    // Both tracks have sound throughout, so a column without the wave's colour would be a gap in
    // the waveform made again. The first and last column of the area are left out, as are those
    // crossed by markers, the playhead or buttons.
    EXPECT_EQ(KV::Test::countColumnsWithoutWave(after, m_section->getWaveformArea(), area_x + 1,
                                                area_x + area_width - 1, wave, KV::Test::partsDrawnApart(*m_section)),
              0);
}
} // namespace
