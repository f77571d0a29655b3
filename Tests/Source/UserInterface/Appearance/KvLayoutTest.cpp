/*
 * Pins KvLayout's placement rules down by comparing rectangles and logged complaints with
 * hand-written expectations. The first table drives relativeBounds with valid options and compares
 * the rectangle it leaves in its target argument. The second drives it with option sets that
 * contradict each other, where the complaint in the log and an untouched target are the result.
 * The last two tests go through the component forms, which take the anchor rectangle from a
 * sibling or a parent. Log captures and expected-failure objects are scoped to one call each, so a
 * complaint counts for the case that raised it.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <list>
#include <string>

#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "UserInterface/Appearance/KvLayout.h"

namespace
{
using KV::UI::KvLayout;
using Rect = juce::Rectangle<int>;

// One call of relativeBounds: target goes in as the rectangle before the call and must come out as
// expected, placed against anchor.
struct LayoutCase
{
    const char* name;
    Rect anchor;
    Rect target;
    // Flags joined with |, one decision per axis. An axis that no flag names keeps its position
    // and size, as in the EqualWidth row, where x, y and height stay 1, 2 and 4.
    int options;
    // The gaps count away from the anchor for an attach and inwards for an aligned edge:
    // AttachBelow gives 30 + 25 + 10 = 65, AlignRightEdge gives 300 - 50 - 5 = 245.
    float dx;
    float dy;
    // Results are cut toward zero, and centring halves in integers before the gap is added: (101 -
    // 50) / 2 = 25, then 25 - 1.5 = 23.5, which becomes 23. Halving in floating point would give
    // 25.5 - 1.5 = 24 instead.
    Rect expected;
};

// Expected rectangles worked out by hand from the placement rules.
const LayoutCase layout_cases[] = {
    {"no options keep the bounds", {10, 10, 100, 50}, {5, 6, 7, 8}, 0, 3.0f, 3.0f, {5, 6, 7, 8}},
    {"EqualSize takes the size, keeps the position", {10, 20, 100, 50}, {1, 2, 3, 4}, KvLayout::EqualSize, 0, 0,
     {1, 2, 100, 50}},
    {"EqualWidth", {10, 20, 100, 50}, {1, 2, 3, 4}, KvLayout::EqualWidth, 0, 0, {1, 2, 100, 4}},
    {"EqualHeight", {10, 20, 100, 50}, {1, 2, 3, 4}, KvLayout::EqualHeight, 0, 0, {1, 2, 3, 50}},
    {"AttachRight truncates 102.5", {50, 0, 50, 10}, {0, 0, 20, 10}, KvLayout::AttachRight, 2.5f, 0, {102, 0, 20, 10}},
    {"AttachLeft truncates -3.5 toward zero", {1, 0, 10, 10}, {0, 0, 4, 4}, KvLayout::AttachLeft, 0.5f, 0,
     {-3, 0, 4, 4}},
    {"AttachAbove", {0, 100, 10, 10}, {0, 0, 10, 20}, KvLayout::AttachAbove, 0, 2.0f, {0, 78, 10, 20}},
    {"AttachBelow | AlignLeftEdge stacks under a sibling", {20, 30, 100, 25}, {0, 0, 80, 25},
     KvLayout::AttachBelow | KvLayout::AlignLeftEdge, 0, 10.0f, {20, 65, 80, 25}},
    {"CenterHorizontally, odd difference", {0, 0, 101, 10}, {7, 3, 50, 5}, KvLayout::CenterHorizontally, 0, 0,
     {25, 3, 50, 5}},
    {"CenterHorizontally, wider target", {0, 0, 50, 10}, {0, 0, 101, 5}, KvLayout::CenterHorizontally, 0, 0,
     {-25, 0, 101, 5}},
    {"CenterVertically with a negative gap", {0, 0, 10, 101}, {0, 0, 5, 50}, KvLayout::CenterVertically, 0, -1.5f,
     {0, 23, 5, 50}},
    {"AlignLeftEdge | AlignRightEdge spans less both gaps", {0, 0, 100, 40}, {3, 4, 30, 5},
     KvLayout::AlignLeftEdge | KvLayout::AlignRightEdge, 10.0f, 0, {10, 4, 80, 5}},
    {"AlignTopEdge | AlignBottomEdge", {0, 0, 50, 100}, {0, 0, 10, 10}, KvLayout::AlignTopEdge | KvLayout::AlignBottomEdge,
     0, 4.0f, {0, 4, 10, 92}},
    {"AlignBottomEdge | AlignRightEdge in a 300 x 200 parent", {0, 0, 300, 200}, {0, 0, 50, 20},
     KvLayout::AlignBottomEdge | KvLayout::AlignRightEdge, 5.0f, 5.0f, {245, 175, 50, 20}},
    {"AttachLeft | AttachBelow: only the horizontal attach acts", {100, 100, 50, 50}, {0, 7, 20, 10},
     KvLayout::AttachLeft | KvLayout::AttachBelow, 0, 0, {80, 7, 20, 10}},
    {"CenterHorizontally | AlignLeftEdge: the edge wins", {10, 0, 100, 10}, {0, 0, 20, 5},
     KvLayout::CenterHorizontally | KvLayout::AlignLeftEdge, 0, 0, {10, 0, 20, 5}},
    {"Stretch | AttachBelow keeps the bottom edge", {0, 0, 100, 50}, {0, 80, 100, 40},
     KvLayout::Stretch | KvLayout::AttachBelow, 0, 5.0f, {0, 55, 100, 65}},
    {"Stretch | AttachLeft keeps the left edge", {100, 0, 10, 10}, {20, 0, 5, 5}, KvLayout::Stretch | KvLayout::AttachLeft,
     1.0f, 0, {20, 0, 79, 5}},
    {"Stretch | AlignTopEdge keeps the bottom edge", {0, 10, 100, 100}, {0, 50, 10, 20},
     KvLayout::Stretch | KvLayout::AlignTopEdge, 0, 2.0f, {0, 12, 10, 58}},
    {"Stretch fills the parent's width down to its bottom", {0, 0, 300, 200}, {50, 40, 10, 10},
     KvLayout::Stretch | KvLayout::AlignBottomEdge | KvLayout::AlignLeftEdge | KvLayout::AlignRightEdge, 10.0f, 5.0f,
     {10, 40, 280, 155}},
    {"EqualSize | AttachLeft | AlignTopEdge", {100, 20, 30, 40}, {0, 0, 1, 1},
     KvLayout::AttachLeft | KvLayout::EqualSize | KvLayout::AlignTopEdge, 5.0f, 0, {65, 20, 30, 40}},
};

TEST(KvLayoutTest, PlacementFollowsTheOptionsAndGaps)
{
    for (const auto& c : layout_cases)
    {
        // A new capture for each row, so that a complaint from one row cannot fail the rows after
        // it.
        KV::Test::KvLogCapture log;
        Rect target = c.target;
        KvLayout::relativeBounds(c.anchor, target, c.options, c.dx, c.dy);
        EXPECT_EQ(target, c.expected) << c.name << ": got " << target.toString();
        EXPECT_FALSE(log.contains("Expression failed")) << c.name << ": the options are valid";
    }
}

// A set of options with the rules it breaks. An empty list marks an allowed combination, which
// must place the target.
struct RuleCase
{
    int options;
    std::vector<const char*> broken_rules;
};

// The rule texts are searched for in the log as written here, so rewording a condition in KvLayout
// means changing its string too. This one allows one attach per axis: left or right, above or
// below.
const char* const rule_1 = "(((options & AttachLeft) == 0) || ((options & AttachRight) == 0)) && (((options & "
                           "AttachAbove) == 0) || ((options & AttachBelow) == 0))";
// EqualSize already covers both dimensions, so it excludes EqualWidth and EqualHeight.
const char* const rule_2 = "((options & EqualSize) == 0) || (((options & EqualHeight) == 0) && ((options & "
                           "EqualWidth) == 0))";
// Aligning both side edges already fixes the width, so it cannot also be copied from the anchor.
const char* const rule_3 =
    "((options & AlignLeftEdge) == 0) || ((options & AlignRightEdge) == 0) || ((options & EqualWidth) == 0)";
// The same for the height, when both the top and the bottom edge are aligned.
const char* const rule_4 =
    "((options & AlignTopEdge) == 0) || ((options & AlignBottomEdge) == 0) || ((options & EqualHeight) == 0)";
// A horizontal attach fixes x, which leaves no room for an aligned side edge or horizontal
// centring.
const char* const rule_5 = "(((options & AttachLeft) == 0) && ((options & AttachRight) == 0)) || (((options & "
                           "AlignLeftEdge) == 0) && ((options & AlignRightEdge) == 0) && ((options & "
                           "CenterHorizontally) == 0))";
// The vertical counterpart: an attach above or below excludes aligned top or bottom edges and
// vertical centring.
const char* const rule_6 = "(((options & AttachAbove) == 0) && ((options & AttachBelow) == 0)) || (((options & "
                           "AlignTopEdge) == 0) && ((options & AlignBottomEdge) == 0) && ((options & "
                           "CenterVertically) == 0))";

// Each rule, each reported separately; a request that breaks one places nothing.
TEST(KvLayoutTest, EachBrokenRuleIsReportedAndNothingIsPlaced)
{
    const RuleCase cases[] = {
        {KvLayout::AttachLeft | KvLayout::AttachRight, {rule_1}},
        {KvLayout::AttachAbove | KvLayout::AttachBelow, {rule_1}},
        {KvLayout::EqualSize | KvLayout::EqualHeight, {rule_2}},
        {KvLayout::EqualSize | KvLayout::EqualWidth, {rule_2}},
        {KvLayout::AlignLeftEdge | KvLayout::AlignRightEdge | KvLayout::EqualWidth, {rule_3}},
        {KvLayout::AlignTopEdge | KvLayout::AlignBottomEdge | KvLayout::EqualHeight, {rule_4}},
        {KvLayout::AttachRight | KvLayout::CenterHorizontally, {rule_5}},
        {KvLayout::AttachLeft | KvLayout::AlignRightEdge, {rule_5}},
        {KvLayout::AttachBelow | KvLayout::AlignTopEdge, {rule_6}},
        {KvLayout::AttachAbove | KvLayout::CenterVertically, {rule_6}},
        {KvLayout::AttachLeft | KvLayout::AttachRight | KvLayout::AlignLeftEdge, {rule_1, rule_5}},
        // Allowed combinations.
        {KvLayout::Stretch | KvLayout::AttachLeft | KvLayout::AttachBelow, {}},
        {KvLayout::EqualSize | KvLayout::AttachBelow | KvLayout::AlignLeftEdge, {}},
        {KvLayout::CenterVertically | KvLayout::AlignBottomEdge, {}},
        {KvLayout::AlignLeftEdge | KvLayout::AlignRightEdge | KvLayout::EqualHeight, {}},
    };
    for (const auto& c : cases)
    {
        KV::Test::KvLogCapture log;
        const Rect before{3, 4, 30, 40};
        Rect target = before;
        {
            // A list builds each expectation in place and never moves it, which a growing vector
            // would do. The block ends the expectations right after the call they belong to.
            std::list<KV::Test::KvExpectedFailedChecks> expected;
            for (const char* rule : c.broken_rules)
                expected.emplace_back(rule);
            // The anchor lies far from the target at 3, 4, so each allowed combination in the
            // table visibly changes the target, and the inequality below can tell placing from
            // doing nothing.
            KvLayout::relativeBounds({100, 100, 50, 50}, target, c.options, 1.0f, 1.0f);
        }
        // The total together with the count per rule rules out stray reports: AttachLeft |
        // AttachRight | AlignLeftEdge must log two failures, one for rule_1 and one for rule_5.
        EXPECT_EQ(log.count("Expression failed"), static_cast<int>(c.broken_rules.size())) << "options " << c.options;
        for (const char* rule : c.broken_rules)
            EXPECT_EQ(log.count(std::string("Expression failed     : ") + rule), 1) << "options " << c.options;
        if (!c.broken_rules.empty())
            EXPECT_EQ(target, before) << "options " << c.options << ": nothing is placed, got " << target.toString();
        else
            EXPECT_NE(target, before) << "options " << c.options << ": placed";
    }
}

TEST(KvLayoutTest, ComponentFormsReadSiblingBoundsOrTheParentsLocalBounds)
{
    juce::Component parent;
    juce::Component first;
    juce::Component second;
    // The parent stands away from the origin so that its local bounds differ from its bounds:
    // measured against the latter, first would land at 285, 205 and not at 245, 175.
    parent.setBounds(40, 30, 300, 200);
    parent.addChildComponent(first);
    parent.addChildComponent(second);

    first.setSize(50, 20);
    KvLayout::relative(&parent, first, KvLayout::AlignBottomEdge | KvLayout::AlignRightEdge, 5.0f, 5.0f);
    EXPECT_EQ(first.getBounds(), Rect(245, 175, 50, 20)) << "against the parent's local bounds";

    second.setSize(30, 10);
    // Builds on the placement of first: x is its left edge 245, y is 175 - 10 - 2 = 163.
    KvLayout::relative(first, second, KvLayout::AttachAbove | KvLayout::AlignLeftEdge, 0.0f, 2.0f);
    EXPECT_EQ(second.getBounds(), Rect(245, 163, 30, 10)) << "against the sibling's bounds in the parent";
}

// Unlike a broken option rule, which leaves the target alone, anchoring a component to itself is
// reported and then carried out.
TEST(KvLayoutTest, ASelfAnchoredCallIsAPreconditionAndStillPlaces)
{
    juce::Component component;
    component.setBounds(10, 10, 50, 20);
    {
        KV::Test::KvLogCapture log;
        {
            // The two forms log different expressions, &anchor for the reference and anchor for
            // the pointer, so each block expects its own text. Here x becomes 10 + 50 = 60.
            const KV::Test::KvExpectedFailedChecks expected("&target != &anchor");
            KvLayout::relative(component, component, KvLayout::AttachRight, 0.0f, 0.0f);
        }
        EXPECT_EQ(log.count("Expression failed     : &target != &anchor"), 1);
        EXPECT_EQ(component.getBounds(), Rect(60, 10, 50, 20));
    }
    {
        KV::Test::KvLogCapture log;
        {
            const KV::Test::KvExpectedFailedChecks expected("&target != anchor");
            // The pointer form uses the local bounds 0, 0, 50, 20, so x becomes 50 - 50 = 0, while
            // y, which no option names, stays 10.
            KvLayout::relative(&component, component, KvLayout::AlignRightEdge, 0.0f, 0.0f);
        }
        EXPECT_EQ(log.count("Expression failed     : &target != anchor"), 1);
        EXPECT_EQ(component.getBounds(), Rect(0, 10, 50, 20)) << "its own local bounds as the anchor";
    }
}
} // namespace
