/*
 * Checks the analysis section against a real project side, and its list rows on their own. In a
 * section test, issues go into the side, the filter, sorting and groove flag are set, open() puts
 * the section in a window, and the results are read back from its list model, labels and the fake
 * audio controller. Row tests need no window: they hand issues to a KvAnalysisListBoxItem through
 * setIssue and read its labels or a snapshot. Project data, project state and the sample rate
 * outlive a single fixture, so SetUp puts the rate and the selected parameter back to known
 * values. Tests that use the pointer, the keyboard or screen captures start with
 * KV_TEST_ON_PRIVATE_DISPLAY.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Infrastructure/Common/KvCommandIdentifier.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCommandIdAndBool.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Sections/KvIssueViewsTestSupport.h"
#include "Source/UserInterface/Windows/AnalysisSettings/KvSettingsDialogTestSupport.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Sections/Analysis/KvAnalysisListBoxItem.h"
#include "UserInterface/Sections/Analysis/KvAnalysisSection.h"

namespace
{
using KV::Data::KvAnalysisParameter;
using KV::Data::KvIssueFilter;
using KV::Data::KvIssueLevel;
using KV::Data::KvIssueSorting;
using KV::Test::makeIssue;
using KV::UI::KvAnalysisListBoxItem;
using KV::UI::KvAnalysisSection;

// The size of the section in its test window. The layout and click positions below are worked out
// from it: with margins of 5 the list is 300 - 2 x 5 = 290 wide and ends at 506 - 5 = 501.
constexpr int list_width = 300;
constexpr int list_height = 506;
// U+202F, the narrow no-break space expected between a number and its unit. It is built from its
// code point because in a literal it could not be told from a plain space.
const juce::String narrow_space = juce::String::charToString(static_cast<juce::juce_wchar>(0x202f));
// U+00B5, the micro sign. The Greek letter mu looks the same but is another character, and a text
// comparison would fail on it.
const juce::String micro = juce::String::charToString(static_cast<juce::juce_wchar>(0xb5));

// Every ChangeCommandTicked posted while it lives.
class KvTickRecorder : public KV::Messaging::KvMessageListener<KvTickRecorder>
{
public:
    using Message = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ChangeCommandTicked,
                                             KV::Messaging::KvMessagePayloadCommandIdAndBool>;
    // Registered on construction, so a recorder has to exist before the action whose tick it
    // should catch.
    KvTickRecorder() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvTickRecorder::received); }
    // Stops listening before m_ticks is destroyed, so that no message reaches a recorder that is
    // half gone.
    ~KvTickRecorder() override { stopListening(); }
    void received(const Message& message)
    {
        // Keeps the command with its state, in order of arrival, so back() is the latest tick.
        m_ticks.emplace_back(message.getPayload().getCommandId(), message.getPayload().getValue());
    }
    std::vector<std::pair<KV::UI::KvCommandIdentifier, bool>> m_ticks;
};

// Sets filter, sorting and display units in a single project edit. Units are metric unless the
// caller says otherwise, so each call also undoes imperial units left by an earlier one.
void setAnalysisSettings(KvIssueFilter filter, KvIssueSorting sorting, bool metric = true)
{
    using Orlisk::Typewrapper::ChangeOptions;
    using Orlisk::Typewrapper::ChangeSource;
    KV::Test::editProject(
        [&](KV::Data::KvSide&, KV::Data::KvProjectSettings& settings)
        {
            auto& analysis = settings.m_analysis_settings;
            analysis.m_issue_level_filter.set(filter, ChangeOptions::None, ChangeSource::Setter);
            analysis.m_issue_sorting.set(sorting, ChangeOptions::None, ChangeSource::Setter);
            // The display units belong to the application settings, not to the project settings
            // passed to the callback, so they need an access of their own. It is the variant
            // without locking, as this runs inside the edit.
            KV::ProjectHandling::KvProjectDataLock::getAccessWithoutLocking(KV::ProjectHandling::AccessType::Write)
                .getApplicationSettings()
                .m_general_settings.m_display_units.set(metric ? KV::Data::KvDisplayUnits::Metric
                                                               : KV::Data::KvDisplayUnits::Imperial,
                                                        ChangeOptions::None, ChangeSource::Setter);
        });
}

// Sets or clears the flag that tells a side without a generated groove from one whose groove has
// no issues. The section shows a different hint for each.
void setGrooveData(bool has_groove)
{
    auto* state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    if (has_groove)
        state->addFlag(KV::ProjectHandling::ProjectStateFlags::HasGrooveData);
    else
        state->removeFlag(KV::ProjectHandling::ProjectStateFlags::HasGrooveData);
}

// Owns the section, its window and the fake audio controller. The section is not created until a
// test calls open(), so a test can prepare the project data first or use rows alone.
class KvAnalysisSectionTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        // The expected times count on this rate: 48 samples make one millisecond.
        KV::Audio::KvSampleRateHandler::setSampleRate(48000.0);
        // Tests select other parameters in the shared project state. Going back to Width here
        // keeps them independent of the order they run in, and tests that select nothing rely on
        // it.
        InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>()->setAnalysisParameter(
            KvAnalysisParameter::Width);
    }
    void TearDown() override
    {
        // The window was built around a reference to the section, so it has to go first.
        m_window.reset();
        m_section.reset();
    }

    // Sizes the section before the window takes it, both to the same size, so section coordinates
    // can be used directly for clicks and bounds.
    void open()
    {
        m_section = std::make_unique<KvAnalysisSection>();
        m_section->setBounds(0, 0, list_width, list_height);
        m_window = std::make_unique<KV::Test::KvTestWindow>(*m_section, list_width, list_height);
    }

    // The section's refresh with its tick delivered.
    std::pair<KV::UI::KvCommandIdentifier, bool> refresh()
    {
        // Has to be listening before update() runs, or the tick could be posted with nobody there
        // to record it.
        KvTickRecorder ticks;
        m_section->update();
        // The tick comes as a posted message, so the message loop has to run before it can be
        // seen. If none arrives the expectation fails, but the test goes on with a default command
        // and false instead of calling back() on an empty vector.
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !ticks.m_ticks.empty(); }));
        return ticks.m_ticks.empty() ? std::make_pair(KV::UI::KvCommandIdentifier{}, false) : ticks.m_ticks.back();
    }

    // Declared before the section and the window, so it is destroyed after them and stays in place
    // for as long as the section can use it.
    KV::Test::KvScopedFakeAudioController m_controller;
    std::unique_ptr<KvAnalysisSection> m_section;
    std::unique_ptr<KV::Test::KvTestWindow> m_window;
};

// ---------------------------------------------------------------------------------------------------------------
// Section

TEST_F(KvAnalysisSectionTest, HintCountsAndTickFollowTheIssuesAndTheFilter)
{
    // Warnings and errors for Width, the parameter SetUp selects, each 10 samples long. Only their
    // start tells them apart.
    const auto warning = [](int start) { return makeIssue(KvAnalysisParameter::Width, KvIssueLevel::Warning, start, start + 10); };
    const auto error = [](int start) { return makeIssue(KvAnalysisParameter::Width, KvIssueLevel::Error, start, start + 10); };
    // An error of a parameter that is not selected. It must add neither a row nor a count, yet it
    // has to change the hint from the clean one to the one about other parameters.
    const auto velocity = makeIssue(KvAnalysisParameter::Velocity, KvIssueLevel::Error, 5, 6);
    const juce::String pre = "Generate a groove to\nsee analysis results.";
    // The en dash and the no-break space are written as UTF-8 bytes, so the literal has to go
    // through fromUTF8 to become those two characters.
    const juce::String clean = juce::String::fromUTF8("Everything's looking clean \xe2\x80\x93\xc2\xa0well done!");
    const juce::String hidden = "Change Filter settings to see hidden Warnings/Errors.";
    const juce::String others = "No issues in this view. The parameter filter hides Warnings/Errors of other parameters.";
    struct Case
    {
        const char* what;
        bool groove;
        std::vector<KV::Data::KvIssue> issues;
        KvIssueFilter filter;
        int rows;
        juce::String hint; // empty: hidden
        int warnings;      // 0: hidden
        int errors;
    };
    // The counts follow the selected parameter but not the level filter. Two Width warnings under
    // ErrorsOnly give no rows, a warning count of 2 and the hint about hidden issues. With two
    // warnings, one error and a Velocity error under WarningsAndErrors there are 3 rows and counts
    // of 2 and 1, as the Velocity error is left out.
    const std::vector<Case> cases{
        {"no groove", false, {}, KvIssueFilter::WarningsAndErrors, 0, pre, 0, 0},
        {"clean groove", true, {}, KvIssueFilter::WarningsAndErrors, 0, clean, 0, 0},
        {"issues of another parameter only", true, {velocity}, KvIssueFilter::WarningsAndErrors, 0, others, 0, 0},
        {"warnings and errors", true, {warning(10), error(20), warning(30), velocity}, KvIssueFilter::WarningsAndErrors, 3, {}, 2, 1},
        {"only warnings, errors shown", true, {warning(10), warning(30)}, KvIssueFilter::ErrorsOnly, 0, hidden, 2, 0},
        {"only errors, warnings shown", true, {error(10)}, KvIssueFilter::WarningsOnly, 0, hidden, 0, 1},
        {"only errors, errors shown", true, {error(10), warning(40)}, KvIssueFilter::ErrorsOnly, 1, {}, 1, 1},
        {"filter on a clean groove", true, {}, KvIssueFilter::ErrorsOnly, 0, clean, 0, 0},
    };
    open();
    // One section goes through all the cases in turn, so each case also checks that hints, counts
    // and icons of the one before are taken back.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KV::Test::buildSide(1000, {}, c.issues);
        setAnalysisSettings(c.filter, KvIssueSorting::Timestamp);
        setGrooveData(c.groove);
        const auto tick = refresh();
        EXPECT_EQ(tick.first, KV::UI::KvCommandIdentifier::ShowAnalysisSettings);
        // The settings command is ticked whenever the filter leaves out a level, even if there is
        // nothing to hide, as in the last case with its clean groove.
        EXPECT_EQ(tick.second, c.filter != KvIssueFilter::WarningsAndErrors);
        EXPECT_EQ(m_section->listBoxModel().getNumRows(), c.rows);
        EXPECT_EQ(m_section->hintLabel().isVisible(), c.hint.isNotEmpty());
        if (c.hint.isNotEmpty())
        {
            EXPECT_EQ(m_section->hintLabel().getText(), c.hint);
        }
        EXPECT_EQ(m_section->warningCountLabel().isVisible(), c.warnings > 0);
        EXPECT_EQ(m_section->warningIcon().isVisible(), c.warnings > 0);
        EXPECT_EQ(m_section->errorCountLabel().isVisible(), c.errors > 0);
        EXPECT_EQ(m_section->errorIcon().isVisible(), c.errors > 0);
        if (c.warnings > 0)
        {
            EXPECT_EQ(m_section->warningCountLabel().getText(), juce::String(c.warnings));
        }
        if (c.errors > 0)
        {
            EXPECT_EQ(m_section->errorCountLabel().getText(), juce::String(c.errors));
        }

        // Title row, right to left from the settings button with gaps of 5.
        const auto button = m_section->settingsButton().getBounds();
        // Flush with the right edge: 300 - 25 = 275.
        EXPECT_EQ(button, juce::Rectangle<int>(275, 0, 25, 25));
        // Walks left from the button. With both counts shown, the error count ends at 275 - 5 =
        // 270 and each further element ends 5 left of the one before. Hidden elements are skipped,
        // so without errors it is the warning count that must end at 270 and no gap is left.
        int right = button.getX();
        for (const auto* element : std::vector<const juce::Component*>{&m_section->errorCountLabel(), &m_section->errorIcon(),
                                                                      &m_section->warningCountLabel(), &m_section->warningIcon()})
            if (element->isVisible())
            {
                EXPECT_EQ(element->getRight(), right - 5);
                right = element->getX();
            }
        // The margins of 5 at the left, right and bottom give 300 - 10 = 290 for the width and 506
        // - 29 - 5 = 472 for the height.
        EXPECT_EQ(m_section->listBox().getBounds(), juce::Rectangle<int>(5, 29, 290, 472));
        EXPECT_EQ(m_section->listBox().getRowHeight(), 76);
    }
}

// The rows are read straight after the parameter is set, with no call to refresh(). Each change of
// the settings is followed by setAnalysisParameter, even when the parameter stays the same, and
// the section has to show the new rows from then on.
TEST_F(KvAnalysisSectionTest, SortingAndTheSelectedParameterChooseTheRows)
{
    // The Land issues go in as 300, 100, 200, so a list left in the order of input matches none of
    // the expected ones. The Depth issue must stay out until its parameter is selected.
    KV::Test::buildSide(1000, {},
                        {makeIssue(KvAnalysisParameter::Land, KvIssueLevel::Warning, 300, 310, 0, 0.0, 1.0),
                         makeIssue(KvAnalysisParameter::Land, KvIssueLevel::Error, 100, 110, 0, 0.0, 5.0),
                         makeIssue(KvAnalysisParameter::Land, KvIssueLevel::Warning, 200, 210, 0, 0.0, 3.0),
                         makeIssue(KvAnalysisParameter::Depth, KvIssueLevel::Warning, 700, 710)});
    setGrooveData(true);
    open();
    // Reads the issues from the list model and not from row components, so the result covers rows
    // outside the visible part too.
    const auto starts = [this]
    {
        std::vector<int> result;
        for (const auto& issue : m_section->listBoxModel().getIssues())
            result.push_back(issue.m_start_sample.get());
        return result;
    };
    auto* state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    setAnalysisSettings(KvIssueFilter::WarningsAndErrors, KvIssueSorting::Timestamp);
    state->setAnalysisParameter(KvAnalysisParameter::Land);
    EXPECT_EQ(starts(), (std::vector<int>{100, 200, 300}));
    setAnalysisSettings(KvIssueFilter::WarningsAndErrors, KvIssueSorting::Relevance);
    state->setAnalysisParameter(KvAnalysisParameter::Land);
    EXPECT_EQ(starts(), (std::vector<int>{100, 200, 300}));
    setAnalysisSettings(KvIssueFilter::WarningsOnly, KvIssueSorting::Timestamp);
    state->setAnalysisParameter(KvAnalysisParameter::Land);
    // The error at 100 is dropped by the filter, and the remaining two warnings are still sorted
    // by start.
    EXPECT_EQ(starts(), (std::vector<int>{200, 300}));
    state->setAnalysisParameter(KvAnalysisParameter::Depth);
    EXPECT_EQ(starts(), (std::vector<int>{700}));
    // The counts move to Depth with the rows: its single warning is counted, and the error of Land
    // no longer shows.
    EXPECT_TRUE(m_section->errorCountLabel().isVisible() == false);
    EXPECT_EQ(m_section->warningCountLabel().getText(), "1");
}

// A writer holding the project data: a refresh changes nothing and waits for nothing.
TEST_F(KvAnalysisSectionTest, ARefreshWhileAWriterHoldsTheDataChangesNothing)
{
    KV::Test::buildSide(1000, {},
                        {makeIssue(KvAnalysisParameter::Width, KvIssueLevel::Warning, 10, 20),
                         makeIssue(KvAnalysisParameter::Width, KvIssueLevel::Error, 30, 40)});
    setGrooveData(true);
    open();
    // Fills the section while the data is still free. These two rows and counts are what must
    // survive below.
    refresh();
    ASSERT_EQ(m_section->listBoxModel().getNumRows(), 2);
    // Held until the end of the test, so an update that waited for the data would never get to the
    // checks.
    KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
    ASSERT_TRUE(writer.isHeld());
    // Both changes would show if the refresh went through: without the groove flag the hint would
    // appear, and Velocity has no issues, so the list would be empty.
    setGrooveData(false);
    InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>()->setAnalysisParameter(
        KvAnalysisParameter::Velocity);
    // Handles what the changes above have posted while the writer still holds the data, so
    // refreshes set off by messages are covered as well as the direct call.
    ASSERT_TRUE(KV::Test::deliverPosted());
    // Called directly, because the helper refresh() fails unless a tick arrives, and this test
    // makes no demand on the tick.
    m_section->update();
    EXPECT_EQ(m_section->listBoxModel().getNumRows(), 2);
    EXPECT_FALSE(m_section->hintLabel().isVisible());
    EXPECT_EQ(m_section->warningCountLabel().getText(), "1");
    EXPECT_EQ(m_section->errorCountLabel().getText(), "1");
}

// A double-click on a row, or Return on the selected one, moves the play
// position to the start the row lists (not the peak within the issue);
// below the rows, or with none selected, nothing.
TEST_F(KvAnalysisSectionTest, DoubleClickAndReturnSeekToTheListedStart)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // Each issue has a peak apart from its start, 2500 against 1000 and 90400 against 90000, so a
    // seek to the wrong one of the two shows in the recorded position.
    KV::Test::buildSide(1000000, {},
                        {makeIssue(KvAnalysisParameter::Width, KvIssueLevel::Warning, 1000, 3000, 2500),
                         makeIssue(KvAnalysisParameter::Width, KvIssueLevel::Error, 90000, 91000, 90400)});
    // Gives the fake controller the same length as the side, so both starts lie within it.
    m_controller->m_side_length = 1000000;
    setAnalysisSettings(KvIssueFilter::WarningsAndErrors, KvIssueSorting::Timestamp);
    setGrooveData(true);
    open();
    refresh();
    ASSERT_EQ(m_section->listBoxModel().getNumRows(), 2);

    // The list begins at y = 29, so 29 + 76 + 38 = 143 is the middle of the second row, whose
    // issue starts at 90000.
    KV::Test::doubleClickMouse(*m_section, {150, 29 + 76 + 38});
    EXPECT_EQ(m_controller->m_positions, (std::vector<int>{90000}));
    // Two rows end at 29 + 2 x 76 = 181. A click at 29 + 3 x 76 = 257 is still inside the list but
    // on no row, so no position may be added.
    KV::Test::doubleClickMouse(*m_section, {150, 29 + 3 * 76});
    EXPECT_EQ(m_controller->m_positions, (std::vector<int>{90000}));

    // Clears any selection the double-clicks have left, so that Return finds no row to act on.
    m_section->listBox().deselectAllRows();
    KV::Test::pressKey(m_section->listBox(), juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(m_controller->m_positions, (std::vector<int>{90000}));
    m_section->listBox().selectRow(0);
    KV::Test::pressKey(m_section->listBox(), juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(m_controller->m_positions, (std::vector<int>{90000, 1000}));
    // The position reads as the row's start.
    auto* row = dynamic_cast<KV::UI::KvAnalysisListBoxItem*>(m_section->listBox().getComponentForRowNumber(0));
    // Stops here if the list has no component for the row or one of another type, as the next
    // check reads its label.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(KV::Util::KvStringConverter::samplesToTimeString(m_controller->m_positions.back(), false),
              row->startValueLabel().getText());
}

// Hovering a row with the real pointer: the tip is the row's whole text,
// which a narrow list cuts short.
TEST_F(KvAnalysisSectionTest, HoveringARowShowsItsWholeText)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Test::buildSide(1000000, {}, {makeIssue(KvAnalysisParameter::Width, KvIssueLevel::Error, 90000, 91000, 90400)});
    setAnalysisSettings(KvIssueFilter::WarningsAndErrors, KvIssueSorting::Timestamp);
    setGrooveData(true);
    open();
    refresh();
    ASSERT_EQ(m_section->listBoxModel().getNumRows(), 1);
    auto* row = m_section->listBox().getComponentForRowNumber(0);
    ASSERT_NE(row, nullptr);
    m_section->grabKeyboardFocus();
    // JUCE gives no tooltip while the process is in the background, so the tip below would be
    // empty without this wait.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return juce::Process::isForegroundProcess(); }));
    const auto centre = row->getLocalBounds().getCentre();
    ASSERT_TRUE(KV::Test::moveMouseThroughXServer(*row, centre));
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    // The move goes through the X server and comes back as an event. Until JUCE has handled it,
    // its mouse source still reports the old position and the component that was there.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return mouse.getScreenPosition().roundToInt() == row->localPointToGlobal(centre); }));
    auto* under_mouse = mouse.getComponentUnderMouse();
    ASSERT_NE(under_mouse, nullptr);
    // Asked directly for the tip, so the delay of 200 ms plays no part. getTipFor looks only at
    // the component it is given and not at its parents, so whatever part of the row lies under the
    // pointer has to supply the full text itself.
    juce::TooltipWindow tooltips(nullptr, 200);
    EXPECT_EQ(tooltips.getTipFor(*under_mouse),
              "Error: Zero Groove Width\nGroove width falls below zero due to strong out-of-phase modulation. "
              "Try reducing stereo width for low frequencies.");
}

// ---------------------------------------------------------------------------------------------------------------
// Rows

TEST_F(KvAnalysisSectionTest, RowTextsShowLevelCauseValueAndFix)
{
    struct Case
    {
        KvAnalysisParameter parameter;
        KvIssueLevel level;
        double value;
        bool metric;
        juce::String cause;
        juce::String text;
    };
    // Shared by the Width and Depth texts, which give the same advice.
    const juce::String width_fix = "Try reducing stereo width for low frequencies.";
    // Values are in mm, or cm/s for Velocity. For Width, 0.0254 mm reads as 25.4 micrometres or
    // 0.0254 / 25.4 x 1000 = 1.0 mil, and for Land 0.00508 mm reads as 0.2 mil. Width and Land
    // errors have a fixed sentence with no number, and Velocity keeps cm/s in imperial units.
    const std::vector<Case> cases{
        {KvAnalysisParameter::Width, KvIssueLevel::Warning, 0.0254, true, "Warning\nGroove Width Limit",
         "Groove width reaches a minimum value of 25.4" + narrow_space + micro + "m. " + width_fix},
        {KvAnalysisParameter::Width, KvIssueLevel::Warning, 0.0254, false, "Warning\nGroove Width Limit",
         "Groove width reaches a minimum value of 1.0" + narrow_space + "mil. " + width_fix},
        {KvAnalysisParameter::Width, KvIssueLevel::Error, 0.0254, true, "Error\nZero Groove Width",
         "Groove width falls below zero due to strong out-of-phase modulation. " + width_fix},
        {KvAnalysisParameter::Depth, KvIssueLevel::Error, 0.0123, true, "Error\nGroove Depth Limit",
         "Groove depth reaches a peak value of 12.3" + narrow_space + micro + "m. " + width_fix},
        {KvAnalysisParameter::Land, KvIssueLevel::Warning, 0.00508, false, "Warning\nInter-Groove Land Limit",
         "Land between grooves reaches a minimum value of 0.2" + narrow_space
             + "mil. Try increasing land or reduce groove width."},
        {KvAnalysisParameter::Land, KvIssueLevel::Error, 0.0, true, "Error\nGroove Overcut",
         "Land between grooves reaches zero, resulting in an overcut. Try increasing land or reduce groove width."},
        {KvAnalysisParameter::Velocity, KvIssueLevel::Warning, 12.34, true, "Warning\nHigh Needle Velocity",
         "Needle velocity reaches a peak value of 12.3" + narrow_space
             + "cm/s. Try reducing overall volume or reduce high frequency levels."},
        {KvAnalysisParameter::Velocity, KvIssueLevel::Error, 12.34, false, "Error\nHigh Needle Velocity",
         "Needle velocity reaches a peak value of 12.3" + narrow_space
             + "cm/s. Try reducing overall volume or reduce high frequency levels."},
    };
    KvAnalysisListBoxItem row;
    row.setSize(290, 76);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cause + " / " + c.text);
        // The arguments after the level are start, stop, peak and value. The times do not matter
        // here, as only the cause and the text are compared.
        row.setIssue(makeIssue(c.parameter, c.level, 0, 10, 5, c.value), c.metric);
        EXPECT_EQ(row.causeLabel().getText(), c.cause);
        EXPECT_EQ(row.textLabel().getText(), c.text);
    }
}

// The peak value of each parameter's issue in a row's text, in both unit
// systems, worked out here with one decimal: lengths in micrometres (mm x
// 1000) or mils (mm / 25.4 x 1000), velocities in cm/s in both.
TEST_F(KvAnalysisSectionTest, RowValuesShowInTheDisplayUnits)
{
    struct Case
    {
        KvAnalysisParameter parameter;
        KvIssueLevel level;
        double value; // mm, or cm/s for the velocity
    };
    // Width and Land errors are left out because their texts show no value. The Depth error,
    // 0.1143 mm, has to read as 114.3 micrometres or 4.5 mil, and 17.86 cm/s as 17.9, which tells
    // rounding from cutting off.
    const Case cases[] = {{KvAnalysisParameter::Width, KvIssueLevel::Warning, 0.0317},
                          {KvAnalysisParameter::Depth, KvIssueLevel::Error, 0.1143},
                          {KvAnalysisParameter::Depth, KvIssueLevel::Warning, 0.0612},
                          {KvAnalysisParameter::Land, KvIssueLevel::Warning, 0.0071},
                          {KvAnalysisParameter::Velocity, KvIssueLevel::Warning, 17.86}};
    KvAnalysisListBoxItem row;
    row.setSize(290, 76);
    for (const auto& c : cases)
        for (const bool metric : {true, false})
        {
            juce::String shown;
            if (c.parameter == KvAnalysisParameter::Velocity)
                shown = juce::String(c.value, 1) + narrow_space + "cm/s";
            else if (metric)
                shown = juce::String(c.value * 1000.0, 1) + narrow_space + micro + "m";
            else
                shown = juce::String(c.value / 25.4 * 1000.0, 1) + narrow_space + "mil";
            row.setIssue(makeIssue(c.parameter, c.level, 0, 10, 5, c.value), metric);
            // The words and the full stop around the value are part of the search, so 7.1 cannot
            // be found inside a longer number such as 17.1.
            EXPECT_TRUE(row.textLabel().getText().contains(" of " + shown + ". "))
                << row.textLabel().getText() << " should show " << shown;
        }
}

// Times at 48 kHz, truncated; "At" for an issue under two samples long,
// also on a row reused from a longer one, and back; an issue without a
// level clears a reused row.
TEST_F(KvAnalysisSectionTest, ARowReusedForAnotherIssueShowsOnlyThatIssue)
{
    struct Case
    {
        int start;
        int stop;
        KvIssueLevel level;
        juce::String caption;
        juce::String start_text;
        juce::String duration_text;
    };
    // At 48 samples per millisecond, 2952000 is 61.5 s, or 01:01.500. Sample 3131999 is 65.24998 s
    // and must read 01:05.249, where rounding would give 01:05.250. An issue of 47 samples keeps
    // its duration, though it reads as zero, because only those under two samples long count as a
    // point. The order makes the row change between both forms.
    const std::vector<Case> cases{
        {0, 96000, KvIssueLevel::Warning, "Start", "00:00.000", "00:02.000"},
        {2952000, 2952001, KvIssueLevel::Error, "At", "01:01.500", {}},
        {28800000, 28800047, KvIssueLevel::Warning, "Start", "10:00.000", "00:00.000"},
        {3131999, 3131999, KvIssueLevel::Error, "At", "01:05.249", {}},
        {48, 96, KvIssueLevel::Warning, "Start", "00:00.001", "00:00.001"},
        {100, 200, KvIssueLevel::Undefined, "Start", {}, {}},
    };
    KvAnalysisListBoxItem row;
    row.setSize(290, 76);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start_text);
        row.setIssue(makeIssue(KvAnalysisParameter::Velocity, c.level, c.start, c.stop, c.start, 3.0), true);
        EXPECT_EQ(row.getLevel(), c.level);
        EXPECT_EQ(row.startValueLabel().getText(), c.start_text);
        EXPECT_EQ(row.durationValueLabel().getText(), c.duration_text);
        // An empty duration text goes with a hidden value and a hidden caption, so a point in time
        // leaves no stray label behind.
        EXPECT_EQ(row.durationValueLabel().isVisible(), c.duration_text.isNotEmpty());
        EXPECT_EQ(row.durationCaptionLabel().isVisible(), c.duration_text.isNotEmpty());
        // Without a level the cause and text have to be empty. The caption is not compared in this
        // case.
        if (c.level == KvIssueLevel::Undefined)
        {
            EXPECT_TRUE(row.causeLabel().getText().isEmpty());
            EXPECT_TRUE(row.textLabel().getText().isEmpty());
        }
        else
        {
            EXPECT_EQ(row.startCaptionLabel().getText(), c.caption);
        }
    }
}

// Checks the row's geometry from the font it really uses, and its background with and without
// selection. The issue lasts 96000 samples, so the duration labels are laid out as well.
TEST_F(KvAnalysisSectionTest, RowLayoutAndColours)
{
    KvAnalysisListBoxItem row;
    row.setSize(290, 76);
    row.setIssue(makeIssue(KvAnalysisParameter::Velocity, KvIssueLevel::Warning, 0, 96000, 0, 3.0), true);
    const juce::Font font = row.startValueLabel().getFont();
    // Widths and heights come from the label's font, so the expected bounds hold whichever font
    // the machine provides.
    const int time_width = font.getStringWidth("00:00.000");
    // Centres the first time line on y = 15 whatever the font height: a height of 14 would give 15
    // - 7 = 8.
    const int top = static_cast<int>(std::nearbyint(10.0f + 5.0f - 0.5f * font.getHeight()));
    EXPECT_EQ(row.startValueLabel().getBounds(),
              juce::Rectangle<int>(290 - time_width - 10, top, time_width, static_cast<int>(std::nearbyint(font.getHeight()))));
    EXPECT_EQ(row.durationValueLabel().getY(), row.startValueLabel().getBottom());
    EXPECT_EQ(row.startCaptionLabel().getRight(), row.startValueLabel().getX() - 5);
    EXPECT_EQ(row.causeLabel().getX(), 26);
    EXPECT_EQ(row.textLabel().getY(), row.causeLabel().getBottom());

    const juce::Colour base(0xff333333);
    for (const bool selected : {false, true})
    {
        row.setSelected(selected);
        const auto image = row.createComponentSnapshot(row.getLocalBounds(), true, 1.0f);
        // A point near the lower left corner, away from the labels, so that it shows the plain
        // background. Selecting the row brightens that colour by 1.3, and the scale of 1 makes
        // image pixels equal to row coordinates.
        KV_EXPECT_PIXEL(image, 3, 60, base.withMultipliedBrightness(selected ? 1.3f : 1.0f).getARGB());
    }
}

// Each row draws its level's icon in the square left of the cause, read from
// the painted row by the colours of the icon resources: the warning triangle
// (#e6a01e) or the error disc (#c8281e); a row without an issue draws none.
// One row in turn, as the list reuses it.
TEST_F(KvAnalysisSectionTest, EachRowDrawsTheIconOfItsLevel)
{
    const juce::Colour warning_icon(0xffe6a01e);
    const juce::Colour error_icon(0xffc8281e);
    struct Case
    {
        KvIssueLevel level;
        bool warning;
        bool error;
    };
    // The row goes from warning to error to no level and back to warning, so an icon left from the
    // previous issue, or one that does not return after an empty row, is noticed.
    const Case cases[] = {{KvIssueLevel::Warning, true, false},
                          {KvIssueLevel::Error, false, true},
                          {KvIssueLevel::Undefined, false, false},
                          {KvIssueLevel::Warning, true, false}};
    KvAnalysisListBoxItem row;
    row.setSize(290, 76);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(KV::Enum::name(c.level)));
        row.setIssue(makeIssue(KvAnalysisParameter::Velocity, c.level, 0, 96000, 0, 3.0), true);
        const auto image = row.createComponentSnapshot(row.getLocalBounds(), true, 1.0f);
        // Reaches from the left edge to the cause label over the full height, so coloured pixels
        // further right cannot count as the icon.
        const juce::Rectangle<int> left_of_cause(0, 0, row.causeLabel().getX(), row.getHeight());
        EXPECT_EQ(KV::Test::areaHoldsColour(image, left_of_cause, warning_icon, 8), c.warning);
        EXPECT_EQ(KV::Test::areaHoldsColour(image, left_of_cause, error_icon, 8), c.error);
    }
}

// A row's cause never lies under its time captions, in the list's width at
// the default window size (243) and in a wider one, for issues with and
// without a duration: each of its lines fits the label (a title too long is
// shortened with an ellipsis, never wrapped out of the row); the wider list
// shows the whole title.
TEST_F(KvAnalysisSectionTest, TheCauseStaysClearOfTheTimeCaptions)
{
    const juce::String title = "Inter-Groove Land Limit";
    const juce::String ellipsis = juce::String::charToString(static_cast<juce::juce_wchar>(0x2026));
    // The widths are those of the list, 243 - 10 and 300 - 10. A stop of 1 gives an issue of one
    // sample, which has no duration caption, while 96000 gives one that has.
    for (const int width : {233, 290})
        for (const int stop : {96000, 1})
        {
            KvAnalysisListBoxItem row;
            row.setSize(width, 76);
            row.setIssue(makeIssue(KvAnalysisParameter::Land, KvIssueLevel::Warning, 0, stop, 0, 0.00508), true);
            SCOPED_TRACE(juce::String(width) + " px, stop " + juce::String(stop));
            // The look-and-feel functions below take a non-const Label, while the row gives out a
            // const one. The label is only measured.
            auto& cause = const_cast<juce::Label&>(row.causeLabel());
            const auto bounds = cause.getBounds();
            for (const auto* caption : {&row.startCaptionLabel(), &row.durationCaptionLabel()})
                if (caption->isVisible())
                {
                    EXPECT_FALSE(bounds.intersects(caption->getBounds()))
                        << bounds.toString() << " over " << caption->getText() << " " << caption->getBounds().toString();
                }
            auto& look = cause.getLookAndFeel();
            const juce::Font font = look.getLabelFont(cause);
            // The width left for text inside the label's border. Measuring against the full width
            // would accept a line that is cut off when drawn.
            const int room = look.getLabelBorderSize(cause).subtractedFrom(cause.getLocalBounds()).getWidth();
            const auto lines = juce::StringArray::fromLines(cause.getText());
            ASSERT_EQ(lines.size(), 2);
            EXPECT_EQ(lines[0], "Warning");
            for (const auto& line : lines)
                EXPECT_LE(font.getStringWidthFloat(line), static_cast<float>(room)) << line;
            if (width == 290)
            {
                EXPECT_EQ(lines[1], title);
            }
            else if (lines[1] != title)
            {
                // Without the ellipsis and any space in front of it, the rest must be the
                // beginning of the title. "Inter-Groove" would pass, while a text shortened in the
                // middle would not.
                EXPECT_TRUE(lines[1].endsWith(ellipsis) && title.startsWith(lines[1].dropLastCharacters(1).trimEnd()))
                    << lines[1];
            }
        }
}

// Writes the section as seen on the screen to image files, once with issues and once without.
TEST_F(KvAnalysisSectionTest, Screenshots)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Test::buildSide(10000000, {},
                        {makeIssue(KvAnalysisParameter::Width, KvIssueLevel::Warning, 3129600, 3177600, 3140000, 0.0254),
                         makeIssue(KvAnalysisParameter::Width, KvIssueLevel::Error, 7200000, 7200001, 7200000, -0.004)});
    setAnalysisSettings(KvIssueFilter::WarningsAndErrors, KvIssueSorting::Timestamp);
    setGrooveData(true);
    open();
    refresh();
    // Selects the error row, so the image holds a selected row next to an unselected one.
    m_section->listBox().selectRow(1);
    // Once the screen shows the section as it paints itself now.
    const auto capture = [this](const juce::String& name)
    {
        const auto screen = KV::Test::captureRootWindowWhen(
            [this](const juce::Image& shot) { return KV::Test::showsComponent(shot, *m_section); });
        // A fatal assertion returns only from the lambda, which therefore has to return void. The
        // test itself goes on to its next step.
        ASSERT_TRUE(screen.isValid());
        EXPECT_TRUE(KV::Test::showsComponent(screen, *m_section)) << name;
        // The capture covers the whole root window, so it is cut down to the section in screen
        // coordinates.
        const auto image = screen.getClippedImage(m_section->getScreenBounds());
        ASSERT_TRUE(KV::Test::writeArtefact(image, name).existsAsFile());
    };
    capture("issues-list.png");

    KV::Test::buildSide(10000000, {}, {});
    refresh();
    // Delivers what the refresh has posted before the next capture, so the image does not start
    // from the old rows.
    ASSERT_TRUE(KV::Test::deliverPosted());
    capture("issues-clean.png");
}
// Filtered to a parameter without issues while others have warnings and
// errors: the panel says that the filter hides them, never that all is clean.
TEST_F(KvAnalysisSectionTest, AParameterWithoutIssuesSaysTheFilterHidesTheOthers)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // Neither issue belongs to Width, the parameter selected by SetUp.
    KV::Test::buildSide(1000000, {},
                        {makeIssue(KvAnalysisParameter::Land, KvIssueLevel::Error, 48000, 48100),
                         makeIssue(KvAnalysisParameter::Velocity, KvIssueLevel::Warning, 96000, 96100)});
    setAnalysisSettings(KvIssueFilter::WarningsAndErrors, KvIssueSorting::Timestamp);
    setGrooveData(true);
    open();
    refresh();
    EXPECT_EQ(m_section->listBoxModel().getNumRows(), 0);
    ASSERT_TRUE(m_section->hintLabel().isVisible());
    EXPECT_EQ(m_section->hintLabel().getText(),
              "No issues in this view. The parameter filter hides Warnings/Errors of other parameters.");
    // The whole text fits the panel.
    const auto& label = m_section->hintLabel();
    const juce::Font font = label.getFont();
    const float line = font.getHeight();
    juce::GlyphArrangement glyphs;
    // Lays the hint out again at the label's width, where it wraps, to find the height it needs.
    // The range 0, -1 below takes in all glyphs.
    glyphs.addJustifiedText(font, label.getText(), 0.0f, 0.0f, static_cast<float>(label.getWidth()),
                            juce::Justification::centred);
    EXPECT_LE(glyphs.getBoundingBox(0, -1, true).getHeight(), static_cast<float>(label.getHeight()));
    // Room for at least two lines, since the hint is too long to count on one.
    EXPECT_GE(static_cast<float>(label.getHeight()), 2.0f * line);
    const auto text_colour = label.findColour(juce::Label::textColourId);
    const auto area = label.getScreenBounds();
    // Waits until the text colour turns up where the hint lies on the screen. Visibility and label
    // text alone would not show that it has been painted.
    const auto screen = KV::Test::captureRootWindowWhen(
        [&](const juce::Image& image) { return KV::Test::areaHoldsColour(image, area, text_colour, 20); });
    ASSERT_TRUE(screen.isValid());
    EXPECT_TRUE(KV::Test::areaHoldsColour(screen, area, text_colour, 20)) << "the hint is drawn";
    ASSERT_TRUE(KV::Test::writeArtefact(screen.getClippedImage(m_section->getScreenBounds()),
                                        "issues-other-parameters-hidden.png")
                    .existsAsFile());

    // Shown the parameter that has them, the rows are there.
    InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>()->setAnalysisParameter(
        KvAnalysisParameter::Land);
    refresh();
    EXPECT_EQ(m_section->listBoxModel().getNumRows(), 1);
    EXPECT_FALSE(m_section->hintLabel().isVisible());
}
} // namespace
