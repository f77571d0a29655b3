/*
 * Checks which warning and error dots the analysis control section paints beside its four buttons,
 * which ticks it posts when constructed and where it places the buttons. The dot tests write
 * issues into the current side, call StateEntry so that the section reads them, then render it to
 * an image and probe one pixel for each possible dot. The issues live in the project data rather
 * than in the fixture, so they outlast a test body and are emptied in TearDown.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Main/MainComponent/MainComponent.h"
#include "Source/UserInterface/Sections/Control/KvControlBarTestSupport.h"
#include "Support/UI/KvCommandsAtRest.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Sections/Control/KvAnalysisControlSection.h"

namespace
{
using Id = KV::UI::KvCommandIdentifier;
using KV::Data::KvAnalysisParameter;
using KV::Data::KvIssueLevel;
using KV::UI::KvAnalysisControlSection;

constexpr juce::uint32 warning_dot = 0xFFDBAD03; // style colour 39
constexpr juce::uint32 error_dot = 0xFFE10B0B;   // style colour 40

struct IssueSpec
{
    KvAnalysisParameter parameter;
    KvIssueLevel level;
};

// Replaces the current side's issues.
void setSideIssues(const std::vector<IssueSpec>& issues)
{
    using namespace KV::ProjectHandling;
    // The constructor takes no lock, so the outcome of tryLock can be asserted. A failed assertion
    // leaves this helper alone: the caller runs on with the issues unchanged.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    ASSERT_TRUE(lock.tryLock(AccessType::Write));
    auto& map = lock.getAccess().getCurrentSide().getIssueContainerRef().getIssuesRef();
    // The lists are emptied but their map entries stay, so an empty spec list leaves the side with
    // no issues at all.
    for (auto& [parameter, list] : map)
        list.clear();
    // Issues start at 0, 1000, 2000 and so on, each 100 samples long, so two issues of one
    // parameter never overlap.
    int start = 0;
    for (const auto& spec : issues)
    {
        KV::Data::KvIssue issue;
        using Orlisk::Typewrapper::ChangeOptions;
        using Orlisk::Typewrapper::ChangeSource;
        issue.m_parameter.set(spec.parameter, ChangeOptions::None, ChangeSource::Setter);
        issue.m_level.set(spec.level, ChangeOptions::None, ChangeSource::Setter);
        issue.m_start_sample.set(start, ChangeOptions::None, ChangeSource::Setter);
        issue.m_stop_sample.set(start + 100, ChangeOptions::None, ChangeSource::Setter);
        start += 1000;
        map[spec.parameter].push_back(issue);
    }
}

struct Dots
{
    bool warning;
    bool error;
    // Lets EXPECT_EQ compare whole arrays of four buttons at once.
    bool operator==(const Dots&) const = default;
};

// The dots as painted: right of each button's icon, a 6 px warning dot at
// (H + 2, H - 11) and an error dot at (H + 2, H - 19) of the 25 px button.
std::array<Dots, 4> paintedDots(const juce::Image& image, const std::array<int, 4>& button_x, int button_y)
{
    std::array<Dots, 4> dots{};
    for (std::size_t i = 0; i < 4; ++i)
    {
        // Adding 3 reaches the middle of a 6 px dot, away from its blended edge. For a button at x
        // 45 and y 5 the probes are (75, 22) for the warning and (75, 14) for the error.
        const int x = button_x[i] + 25 + 2 + 3;
        dots[i].warning = KV::Test::isNearColour(image.getPixelAt(x, button_y + 25 - 11 + 3), juce::Colour(warning_dot), 6);
        dots[i].error = KV::Test::isNearColour(image.getPixelAt(x, button_y + 25 - 19 + 3), juce::Colour(error_dot), 6);
    }
    return dots;
}

class KvAnalysisControlSectionTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        // The main component's first entry disables the analysis commands of
        // the empty project: they are enabled after it. Disabled buttons show
        // no dots.
        ASSERT_TRUE(KV::Test::waitUntilMainComponentRests(m_main));
        ASSERT_TRUE(KV::Test::postCommandStates({{Id::AnalysisShowStylusVelocity, true},
                                                 {Id::AnalysisShowGrooveWidth, true},
                                                 {Id::AnalysisShowGrooveDepth, true},
                                                 {Id::AnalysisShowLand, true}},
                                                {}));
    }
    // Leaves the current side without issues, whatever the test wrote.
    void TearDown() override { setSideIssues({}); }

    std::array<Dots, 4> dotsOf(KvAnalysisControlSection& bar)
    {
        // At scale 1.0 an image pixel equals a component coordinate, which the fixed probe
        // positions rely on.
        const auto image = bar.createComponentSnapshot(bar.getLocalBounds(), true, 1.0f);
        // These positions hold for a bar 300 px wide and 35 px high; the layout test checks the
        // same four x values. Another width needs other numbers.
        return paintedDots(image, {45, 105, 165, 225}, 5);
    }

    KV::Main::MainComponent m_main;
};

TEST_F(KvAnalysisControlSectionTest, ButtonsShowWhetherTheirQuantityHasWarningsOrErrors)
{
    KvAnalysisControlSection bar;
    bar.setBounds(0, 0, 300, 35);
    // Delivers what the constructor posted before the first snapshot is taken.
    ASSERT_TRUE(KV::Test::deliverPosted());
    using P = KvAnalysisParameter;
    using L = KvIssueLevel;
    struct DotCase
    {
        const char* name;
        std::vector<IssueSpec> issues;
        // velocity, width, depth, land
        std::array<Dots, 4> dots;
    };
    // One bar runs through the cases in order, so each also checks that the dots of the case
    // before it go out. The last case repeats the first to show that a lit bar returns to no dots.
    const std::vector<DotCase> cases{
        {"none", {}, {{{false, false}, {false, false}, {false, false}, {false, false}}}},
        {"two width warnings, one land error",
         {{P::Width, L::Warning}, {P::Width, L::Warning}, {P::Land, L::Error}},
         {{{false, false}, {true, false}, {false, false}, {false, true}}}},
        {"velocity warning and error",
         {{P::Velocity, L::Warning}, {P::Velocity, L::Error}},
         {{{true, true}, {false, false}, {false, false}, {false, false}}}},
        {"depth error only", {{P::Depth, L::Error}}, {{{false, false}, {false, false}, {false, true}, {false, false}}}},
        {"cleared again", {}, {{{false, false}, {false, false}, {false, false}, {false, false}}}},
    };
    for (const auto& entry : cases)
    {
        setSideIssues(entry.issues);
        // Has to follow the new issues, because this entry is what makes the section read them.
        bar.StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);
        EXPECT_EQ(dotsOf(bar), entry.dots) << entry.name;
    }
}

TEST_F(KvAnalysisControlSectionTest, KeepsTheDotsWhileAnotherThreadHoldsTheProjectData)
{
    KvAnalysisControlSection bar;
    bar.setBounds(0, 0, 300, 35);
    setSideIssues({{KvAnalysisParameter::Width, KvIssueLevel::Warning}});
    bar.StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);
    const std::array<Dots, 4> width_warning{{{false, false}, {true, false}, {false, false}, {false, false}}};
    ASSERT_EQ(dotsOf(bar), width_warning);

    // Must come before the holder is created: this helper needs the write lock itself and would
    // fail while another thread has it.
    setSideIssues({{KvAnalysisParameter::Land, KvIssueLevel::Error}});
    {
        // Keeps the write lock until the end of this block, so the entry below cannot read the
        // land error and the width warning has to stay.
        KV::Test::KvProjectDataLockHolder holder(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(holder.isHeld());
        bar.StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);
        EXPECT_EQ(dotsOf(bar), width_warning);
    }
    // With the lock free again, the same call picks up the issues set earlier and the dot moves
    // from width to land.
    bar.StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);
    const std::array<Dots, 4> land_error{{{false, false}, {false, false}, {false, false}, {false, true}}};
    EXPECT_EQ(dotsOf(bar), land_error);
}

TEST_F(KvAnalysisControlSectionTest, PostsTheInitialTicksAndLaysOutFourTouchingButtons)
{
    // Clears out messages still queued from SetUp, so the recorder sees just the ticks of the bar.
    // The recorder in turn is registered before the bar exists, so that it misses none of them.
    ASSERT_TRUE(KV::Test::deliverPosted());
    KV::Test::KvTickRecorder ticks;
    KvAnalysisControlSection bar;
    ASSERT_TRUE(KV::Test::deliverPosted());
    // The comparison covers order as well as content: command 53 is ticked first, then 50, 51 and
    // 52 are unticked.
    const std::vector<std::pair<int, bool>> expected{{53, true}, {50, false}, {51, false}, {52, false}};
    EXPECT_EQ(ticks.m_ticks, expected);

    struct Width
    {
        int width;
        std::array<int, 4> x;
    };
    // Depth is centred 45 px right of the middle; the others hang off it. A
    // bar too narrow for that but wide enough for the four moves them left
    // until the last ends on its right edge; one too narrow for the four
    // keeps the 45 px, even where they no longer fit.
    const std::vector<Width> widths{
        {300, {45, 105, 165, 225}}, {250, {10, 70, 130, 190}}, {200, {-5, 55, 115, 175}}};
    // At 300 px depth is centred on 150 + 45 = 195, so it starts at 165. At 250 px it would start
    // at 140 and land would end at 260, so all four move left by 10. At 200 px the four need 240,
    // so depth stays centred on 145 and velocity starts at -5.
    for (const auto& entry : widths)
    {
        bar.setBounds(0, 0, entry.width, 35);
        // The child order is the button order from left to right; x steps of 60 with a width of 60
        // make the buttons touch.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bar.getChildComponent(i)->getBounds(),
                      juce::Rectangle<int>(entry.x[static_cast<std::size_t>(i)], 5, 60, 25))
                << entry.width << " px, button " << i;
    }
}

TEST_F(KvAnalysisControlSectionTest, ScreenshotShowsTheDots)
{
    KvAnalysisControlSection bar;
    bar.setBounds(0, 0, 300, 35);
    ASSERT_TRUE(KV::Test::deliverPosted());
    setSideIssues({{KvAnalysisParameter::Width, KvIssueLevel::Warning},
                   {KvAnalysisParameter::Land, KvIssueLevel::Error},
                   {KvAnalysisParameter::Velocity, KvIssueLevel::Warning},
                   {KvAnalysisParameter::Velocity, KvIssueLevel::Error}});
    bar.StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);
    juce::Image shot(juce::Image::ARGB, 300, 35, true);
    {
        // The graphics context ends with this block, so drawing is finished before the image is
        // written and probed.
        juce::Graphics g(shot);
        g.fillAll(juce::Colour(0xFF1B1B1B));
        bar.paintEntireComponent(g, false);
    }
    KV::Test::writeArtefact(shot, "analysis-bar.png");
    // Probes the same image that was saved, so the picture and the checked result cannot differ.
    const std::array<Dots, 4> expected{{{true, true}, {true, false}, {false, false}, {false, true}}};
    EXPECT_EQ(paintedDots(shot, {45, 105, 165, 225}, 5), expected);
}
} // namespace
