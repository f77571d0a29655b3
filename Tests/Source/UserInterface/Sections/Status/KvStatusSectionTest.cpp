/*
 * Checks a status line that reports running work, its progress and some project figures. Leaving a
 * state writes what runs, and entering one appends how it ended and starts a delay after which the
 * text returns to "Ready". Progress messages act on the same label and move it aside for a bar.
 * The figures at the right come from update calls that leave their fields alone while the project
 * data are locked for writing. The tests call the section's methods directly and pump the message
 * loop where the delayed return has to come due.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/StateMachine/KvEvent.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Windows/EffectsDialog/KvEffectsTestSupport.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Sections/Status/KvStatusSection.h"

namespace
{
using StateMachineClient::EventId;
using StateMachineClient::StateId;
using KV::Test::pumpMessageLoopFor;

// The event id is part of the event's type, so it has to be a template argument; the common
// EventPtr lets events of different ids share one table.
template <EventId E>
StateMachineClient::EventPtr statusEvent()
{
    return std::make_shared<KV::StateMachine::KvEvent<E>>();
}

// The expected texts hold UTF-8 bytes outside ASCII, which juce::String's plain char constructor
// does not accept, so they are converted explicitly.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

class KvStatusSectionTest : public KV::Test::KvUITest
{
protected:
    // The member initialiser has already made the section when this body runs. The bounds expected
    // in the layout tests follow from this width and height.
    KvStatusSectionTest() { m_section->setSize(900, 30); }

    // Calls the handler itself instead of posting the message, so its effect can be checked as
    // soon as this returns.
    void progress(const char* text, double percent)
    {
        KV::UI::KvStatusSection::KvMessageUpdateStatusInfo message(std::string(text), percent);
        m_section->handleMessageUpdateStatusInfo(message);
    }

    // Held by pointer so that a test can destroy the section while the message loop goes on.
    std::unique_ptr<KV::UI::KvStatusSection> m_section = std::make_unique<KV::UI::KvStatusSection>();
};

TEST_F(KvStatusSectionTest, LeavingAStateNamesWhatRunsAndEnteringOneTellsHowItEnded)
{
    struct Case
    {
        StateMachineClient::EventPtr leaving;
        const char* running;
    };
    // The rows run in turn on one section, and the check after the loop relies on the last row's
    // text still standing.
    const Case cases[] = {{statusEvent<EventId::SetInitalState>(), "Idle"},
                          {statusEvent<EventId::AddTracks>(), "Adding Tracks\xe2\x80\xa6"},
                          {statusEvent<EventId::AddSide>(), "Adding Side\xe2\x80\xa6"},
                          {statusEvent<EventId::RemoveSides>(), "Removing Side\xe2\x80\xa6"},
                          {statusEvent<EventId::RemoveTracks>(), "Removing Tracks\xe2\x80\xa6"},
                          {statusEvent<EventId::MoveTracks>(), "Moving Tracks\xe2\x80\xa6"},
                          {statusEvent<EventId::NewProject>(), "Creating New Project\xe2\x80\xa6"},
                          {statusEvent<EventId::LoadProject>(), "Loading Project\xe2\x80\xa6"},
                          {statusEvent<EventId::SaveProject>(), "Saving Project\xe2\x80\xa6"},
                          {statusEvent<EventId::ExportProject>(), "Exporting Project\xe2\x80\xa6"},
                          {statusEvent<EventId::GenerateGroove>(), "Generating Groove\xe2\x80\xa6"},
                          {statusEvent<EventId::ClearGroove>(), "Clearing Groove\xe2\x80\xa6"},
                          {statusEvent<EventId::CancelGrooveProcessing>(), "Cancelling Groove Processing\xe2\x80\xa6"}};
    for (const auto& c : cases)
    {
        // The state is the same for every row, so only the event can account for the different
        // texts.
        m_section->StateExit(StateId::DiscLayout, c.leaving);
        EXPECT_EQ(m_section->statusLabel().getText(), utf8(c.running));
    }
    // Events of no table leave the text as it is.
    m_section->StateExit(StateId::DiscLayout, statusEvent<EventId::SwitchCurrentSide>());
    m_section->StateEntry(StateId::DiscLayout, statusEvent<EventId::SwitchCurrentSide>());
    EXPECT_EQ(m_section->statusLabel().getText(), utf8("Cancelling Groove Processing\xe2\x80\xa6"));

    // The literals are split after the escape because a hex escape takes in every hex digit that
    // follows: the "d" of "done" or the "ca" of "cancelled" would otherwise become part of it.
    const std::pair<StateMachineClient::EventPtr, const char*> endings[] = {
        {statusEvent<EventId::TracksProcessingDidFinish>(), "Generating Groove\xe2\x80\xa6" "done"},
        {statusEvent<EventId::ProjectProcessingDidFinish>(), "Generating Groove\xe2\x80\xa6" "done"},
        {statusEvent<EventId::GrooveProcessingDidFinish>(), "Generating Groove\xe2\x80\xa6" "done"},
        {statusEvent<EventId::TracksProcessingDidCancel>(), "Generating Groove\xe2\x80\xa6" "cancelled. "},
        {statusEvent<EventId::ProjectProcessingDidCancel>(), "Generating Groove\xe2\x80\xa6" "cancelled. "},
        {statusEvent<EventId::GrooveProcessingDidCancel>(), "Generating Groove\xe2\x80\xa6" "cancelled. "},
        {statusEvent<EventId::SetInitalState>(), "Generating Groove\xe2\x80\xa6" "Ready"}};
    for (const auto& [ending, text] : endings)
    {
        // Each ending is appended to the text that stands, so the running text is written afresh;
        // without this the endings would pile up in the label.
        m_section->StateExit(StateId::DiscLayout, statusEvent<EventId::GenerateGroove>());
        m_section->StateEntry(StateId::DiscLayout, ending);
        EXPECT_EQ(m_section->statusLabel().getText(), utf8(text));
    }
    // Two seconds after the last entry the text reads "Ready", not before
    // (a timer fires a little early at most).
    const auto entered = std::chrono::steady_clock::now();
    // The last ending left "Generating Groove…Ready", which is not equal to "Ready", so this wait
    // cannot succeed before the delayed return has replaced the whole text.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_section->statusLabel().getText() == "Ready"; }));
    EXPECT_GE(std::chrono::steady_clock::now() - entered, std::chrono::milliseconds(2000 - 50));
}

// Work that begins within the delay after the last ended keeps its text to
// its own end: the delayed "Ready" never comes between (it read "Readydone").
TEST_F(KvStatusSectionTest, WorkBegunWithinTheReadyDelayKeepsItsTextToItsEnd)
{
    m_section->StateExit(StateId::DiscLayout, statusEvent<EventId::AddTracks>());
    m_section->StateEntry(StateId::DiscLayout, statusEvent<EventId::TracksProcessingDidFinish>());
    // Shows that a return really is pending; otherwise the check after the next exit would pass
    // without proving that the exit cancelled it.
    ASSERT_TRUE(m_section->isReturnToReadyDue());
    m_section->StateExit(StateId::DiscLayout, statusEvent<EventId::AddTracks>());
    EXPECT_FALSE(m_section->isReturnToReadyDue()) << "the earlier end's return to Ready is still due";
    // The second ending must be appended to the second running text, so the label reads as one
    // piece of work from start to end.
    m_section->StateEntry(StateId::DiscLayout, statusEvent<EventId::TracksProcessingDidFinish>());
    EXPECT_EQ(m_section->statusLabel().getText(), utf8("Adding Tracks\xe2\x80\xa6" "done"));
}

TEST_F(KvStatusSectionTest, TheSectionMayGoBeforeTheReadyDelayEnds)
{
    m_section->StateExit(StateId::DiscLayout, statusEvent<EventId::AddTracks>());
    m_section->StateEntry(StateId::DiscLayout, statusEvent<EventId::TracksProcessingDidFinish>());
    // Destroys the section while its return to "Ready" is still due; the wait below outlasts the
    // delay by 300 ms, so the callback's time comes with the section gone.
    m_section.reset();
    // The delayed reset finds no section: nothing runs on freed memory.
    pumpMessageLoopFor(std::chrono::milliseconds(KV::UI::KvStatusSection::ready_delay_ms + 300));
    // There is no section left to ask, so getting through the wait is itself the result.
    SUCCEED();
}

TEST_F(KvStatusSectionTest, ProgressShowsTheBarInFrontOfTheText)
{
    struct Case
    {
        const char* text;
        double percent;
        bool bar;
        double value;
        const char* shown;
    };
    // The rows build on one another. An empty text keeps the label, and a percentage from 0 to 100
    // shows the bar with a hundredth of it as value, so 37.5 gives 0.375. Outside that range the
    // bar is hidden and the last value stays: 200 after 50 leaves 0.5.
    const Case cases[] = {{"Generating Groove", 0.0, true, 0.0, "Generating Groove"},
                          {"", 37.5, true, 0.375, "Generating Groove"},
                          {"", 100.0, true, 1.0, "Generating Groove"},
                          {"", -1.0, false, 1.0, "Generating Groove"},
                          {"", 50.0, true, 0.5, "Generating Groove"},
                          {"", 200.0, false, 0.5, "Generating Groove"},
                          {"Self-test step", -1.0, false, 0.5, "Self-test step"}};
    for (const auto& c : cases)
    {
        // Names the percentage in a failure message, since the expectations below do not tell
        // which row they belong to.
        SCOPED_TRACE(c.percent);
        progress(c.text, c.percent);
        EXPECT_EQ(m_section->progressBar().isVisible(), c.bar);
        EXPECT_DOUBLE_EQ(m_section->progressValue(), c.value);
        EXPECT_EQ(m_section->statusLabel().getText(), c.shown);
        // The text starts after the 60 pixels of the bar and a gap of 5.
        EXPECT_EQ(m_section->statusLabel().getX(), c.bar ? 65 : 0);
    }
}

TEST_F(KvStatusSectionTest, TheInformationFieldsLineUpAtTheRight)
{
    // The fields are 60 wide with gaps of 20 and end at the section's right edge: 680 + 60 + 20 =
    // 760, 760 + 60 + 20 = 840, and 840 + 60 = 900.
    EXPECT_EQ(m_section->audioFormatLabel().getBounds(), juce::Rectangle<int>(680, 0, 60, 30));
    EXPECT_EQ(m_section->projectSizeLabel().getBounds(), juce::Rectangle<int>(760, 0, 60, 30));
    EXPECT_EQ(m_section->diskSpaceLabel().getBounds(), juce::Rectangle<int>(840, 0, 60, 30));
    EXPECT_EQ(m_section->audioFormatLabel().getTooltip(), "Audio Format and Sample Rate");
    EXPECT_EQ(m_section->projectSizeLabel().getTooltip(), "Project Size on Disk");
    EXPECT_EQ(m_section->diskSpaceLabel().getTooltip(), "Available Disk Space");
    // The amount depends on the machine that runs the test, so only the ending is compared.
    EXPECT_TRUE(m_section->diskSpaceLabel().getText().endsWith(" free"));

    // The rate is given in kHz with a decimal only where it has one: 44100 becomes 44.1 and 48000
    // becomes 48. Without audio, or with a rate of -1, the text is empty.
    const std::tuple<bool, double, const char*> formats[] = {{true, 44100.0, "PCM \xc2\xb7 44.1 kHz"},
                                                            {true, 48000.0, "PCM \xc2\xb7 48 kHz"},
                                                            {true, 96000.0, "PCM \xc2\xb7 96 kHz"},
                                                            {true, 88200.0, "PCM \xc2\xb7 88.2 kHz"},
                                                            {false, 44100.0, ""},
                                                            {true, -1.0, ""}};
    for (const auto& [audio, rate, text] : formats)
        EXPECT_EQ(KV::UI::KvStatusSection::audioFormatText(audio, rate), utf8(text)) << rate;
}

// The audio buffers are measured only under the lock: busy data keep the text.
TEST_F(KvStatusSectionTest, TheAudioFormatIsKeptWhileTheDataAreBusy)
{
    // A marker that an update would overwrite, so that a skipped update can be told from one that
    // ran.
    m_section->audioFormatLabel().setText("kept", juce::dontSendNotification);
    {
        // The inner block limits the lock's life; the update after it must find the data free.
        KV::Test::KvProjectDataLockHolder holder(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(holder.isHeld());
        m_section->updateAudioFormatInfo();
        EXPECT_EQ(m_section->audioFormatLabel().getText(), "kept");
    }
    // The same call now changes the text, which shows that the lock held it back before.
    m_section->updateAudioFormatInfo();
    EXPECT_EQ(m_section->audioFormatLabel().getText(), "") << "a new project holds no audio";
}

// Another thread adds a side under the write lock while the section updates:
// measuring the buffers without the lock would race with it (reported under
// ThreadSanitizer), so the text stays until the data are free.
TEST_F(KvStatusSectionTest, TheBuffersAreNotMeasuredWhileAnotherThreadWritesThem)
{
    m_section->audioFormatLabel().setText("kept", juce::dontSendNotification);
    {
        KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write,
                                                 [](KV::ProjectHandling::KvProjectDataAccess& access)
                                                 { access.getProjectData().addSide(); });
        ASSERT_TRUE(writer.isHeld());
        // Repeated to give a race with the writing thread more chances to show than a single call
        // would.
        for (int i = 0; i < 20; ++i)
            m_section->updateAudioFormatInfo();
        EXPECT_EQ(m_section->audioFormatLabel().getText(), "kept");
    }
    m_section->updateAudioFormatInfo();
    EXPECT_EQ(m_section->audioFormatLabel().getText(), "") << "the added side holds no audio";
}

// A load replaces the working folder under the write lock: the folder is not
// measured while another thread holds it.
TEST_F(KvStatusSectionTest, TheProjectSizeIsNotMeasuredWhileAnotherThreadWritesTheProject)
{
    m_section->projectSizeLabel().setText("kept", juce::dontSendNotification);
    // Set visible beforehand because an update may also hide the field; both text and visibility
    // must survive the lock.
    m_section->projectSizeLabel().setVisible(true);
    {
        KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        for (int i = 0; i < 20; ++i)
            m_section->updateProjectSizeInfo();
        EXPECT_EQ(m_section->projectSizeLabel().getText(), "kept");
        EXPECT_TRUE(m_section->projectSizeLabel().isVisible());
    }
    m_section->updateProjectSizeInfo();
    // The size on disk is not known here, so either a new text or a hidden field proves that the
    // update ran.
    EXPECT_TRUE(m_section->projectSizeLabel().getText() != "kept" || !m_section->projectSizeLabel().isVisible());
}

TEST_F(KvStatusSectionTest, ProgressScreenshot)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Test::KvTestWindow window(*m_section, 900, 30);
    m_section->StateExit(StateId::DiscLayout, statusEvent<EventId::GenerateGroove>());
    // The empty text keeps the label written by the exit above. The bar is filled for 0.375 * 60 =
    // 22.5 pixels, so the probe at 10 lies inside the fill and the one at 40 beyond it.
    progress("", 37.5);
    m_section->audioFormatLabel().setText(KV::UI::KvStatusSection::audioFormatText(true, 44100.0),
                                          juce::dontSendNotification);
    KV::Test::KvStyleProbe style;
    // The capture covers the root window, so all probe points are taken in screen coordinates.
    const auto origin = m_section->getScreenPosition();
    const auto bar = m_section->progressBar().getScreenBounds();
    const int y = bar.getCentreY();
    // Once the section and its bar are painted.
    const auto screen = KV::Test::captureRootWindowWhen(
        [&](const juce::Image& shot)
        {
            // Waits for one separator and the filled part of the bar together, as either could be
            // painted while the other is still missing.
            return KV::Test::isNearColour(shot.getPixelAt(origin.x + 900 - 70, origin.y + 15), style.colour(8)) &&
                   KV::Test::isNearColour(shot.getPixelAt(bar.getX() + 10, y), style.colour(2));
        });
    KV::Test::writeArtefact(screen, "status-progress.png");
    // Separators: colour 8 at W - 150 and W - 70 from y 8, H - 14 high.
    for (const int x : {900 - 150, 900 - 70})
        KV_EXPECT_PIXEL(screen, origin.x + x, origin.y + 15, style.colour(8).getARGB());
    // The bar is filled in colour 2 up to 37.5 % of its 60 pixels.
    KV_EXPECT_PIXEL(screen, bar.getX() + 10, y, style.colour(2).getARGB());
    // Rules out a bar that is filled over its whole width, which the probe at 10 alone would
    // accept.
    EXPECT_FALSE(KV::Test::isNearColour(screen.getPixelAt(bar.getX() + 40, y), style.colour(2)));
}
} // namespace
