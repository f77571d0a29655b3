#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "Support/UI/KvUITest.h"
#include "UserInterface/Sections/Scope/KvScopeDetails.h"
#include "Source/UserInterface/Sections/Scope/KvScopeTestSupport.h"

namespace
{
using KV::Test::KvScopeGrooveSpec;
using KV::UI::KvScopeDetails;

// A groove of constant pitch, depth and walls, with a step of the left wall
// at the read sample (the stylus moves once there), read in both unit
// systems. The expected readings are worked out from the groove's numbers
// alone: one inch is 25.4 mm, one mil a thousandth of an inch; the radius
// falls by one pitch per revolution from the start radius at the first
// sample; the stylus velocity is the wall step per sample times the sample
// rate, along the 45-degree wall (divided by the square root of two).
struct KvScopeDetailsCase
{
    const char* name;
    KvScopeGrooveSpec spec;
    double basic_width;
    int position;
    float left_step;
};

struct KvScopeReading
{
    juce::String value;
    juce::String unit;
};

using KvScopeReadings = std::array<KvScopeReading, KvScopeDetails::row_count>;

juce::String scopeFixed(double value, int decimals)
{
    return decimals == 0 ? juce::String(static_cast<long long>(std::llround(value))) : juce::String(value, decimals);
}

KvScopeReadings expectedScopeReadings(const KvScopeDetailsCase& c, bool metric)
{
    const auto& s = c.spec;
    const int i = c.position + s.audio_start;
    const double pitch = s.pitch;
    const double radius = s.start_radius - pitch * i / s.samples_per_revolution;
    const double left = s.left + c.left_step;
    const double width = 2.0 * s.depth + left - s.right;
    const double land = pitch - width;
    const double velocity = std::abs(c.left_step) * s.sample_rate / 10.0 / std::sqrt(2.0);
    const double depth_control = s.depth - c.basic_width / 2.0;
    const double excursion = std::max(std::abs(left), std::abs(static_cast<double>(s.right)));
    const juce::String micro = juce::CharPointer_UTF8("\xc2\xb5m");
    const juce::String per_mm = juce::CharPointer_UTF8("mm\xe2\x81\xbb\xc2\xb9");
    constexpr double mm_per_inch = 25.4;
    if (metric)
        return {{{scopeFixed(radius, 1), "mm"},
                 {scopeFixed(width * 1000.0, 1), micro},
                 land > 1.0 ? KvScopeReading{scopeFixed(land, 1), "mm"}
                            : KvScopeReading{scopeFixed(land * 1000.0, land <= 0.01 ? 1 : 0), micro},
                 {scopeFixed(velocity, 1), "cm/s"},
                 {scopeFixed(1.0 / pitch, 1), per_mm},
                 {scopeFixed(depth_control * 1000.0, 1), micro},
                 {scopeFixed(excursion * 1000.0, 1), micro}}};
    const auto mil = [](double mm) { return mm / mm_per_inch * 1000.0; };
    return {{{scopeFixed(radius / mm_per_inch, 3), "in"},
             {scopeFixed(mil(width), 2), "mil"},
             {scopeFixed(mil(land), 2), "mil"},
             {scopeFixed(velocity, 1), "cm/s"},
             {scopeFixed(mm_per_inch / pitch, 0), "lpi"},
             {scopeFixed(mil(depth_control), 1), "mil"},
             {scopeFixed(mil(excursion), 1), "mil"}}};
}

KvScopeReading shownScopeReading(const KvScopeDetails& details, int row)
{
    const auto& label = details.getRow(row);
    return {dynamic_cast<const juce::Label*>(label.getChildComponent(1))->getText(),
            dynamic_cast<const juce::Label*>(label.getChildComponent(2))->getText()};
}

using KvScopeDetailsTableTest = KV::Test::KvUITest;

// Every row of the details, for a coarse 12-inch groove, a fine 7-inch one
// with audio starting late, a wide groove with millimetres of land and a
// read at the very first sample (no earlier turn, no stylus motion).
TEST_F(KvScopeDetailsTableTest, EveryRowInBothUnitSystemsMatchesTheWorkedValues)
{
    const char* row_names[] = {"radius", "width", "land", "velocity", "pitch", "depth control", "excursion"};
    KvScopeDetailsCase cases[4] = {};
    cases[0] = {"12-inch", {}, 0.08, 1700, 0.002f};
    cases[0].spec.start_radius = 146.0f;
    cases[0].spec.pitch = 0.1f;
    cases[0].spec.depth = 0.03f;
    cases[0].spec.left = 0.006f;
    cases[0].spec.right = -0.004f;
    cases[1] = {"7-inch, audio late", {}, 0.05, 2600, -0.0006f};
    cases[1].spec.start_radius = 84.0f;
    cases[1].spec.pitch = 0.06f;
    cases[1].spec.depth = 0.012f;
    cases[1].spec.left = 0.003f;
    cases[1].spec.right = 0.001f;
    cases[1].spec.audio_start = 400;
    cases[1].spec.sample_rate = 96000.0;
    cases[2] = {"wide land", {}, 0.1, 3300, 0.0f};
    cases[2].spec.start_radius = 120.0f;
    cases[2].spec.pitch = 1.6f;
    cases[2].spec.depth = 0.07f;
    cases[3] = {"first sample", {}, 0.06, 0, 0.0f};
    cases[3].spec.start_radius = 60.5f;
    cases[3].spec.pitch = 0.25f;
    cases[3].spec.depth = 0.05f;
    cases[3].spec.right = 0.005f;

    for (const auto& c : cases)
    {
        KV::Test::editProject(
            [&](const KV::ProjectHandling::KvProjectDataAccess& access)
            {
                access.getProjectSettings().m_layout_settings.m_groove_settings.m_basic_width.getValueRef() =
                    units::length::millimeter_t(c.basic_width);
            });
        auto groove = KV::Test::scopeGroove(c.spec);
        const int i = c.position + c.spec.audio_start;
        groove.getWritePointer(KV::Data::KvGrooveBuffer::kLeft)[i] = c.spec.left + c.left_step;
        KV::Test::setSideGroove(groove);

        for (const bool metric : {true, false})
        {
            KvScopeDetails details;
            details.setDisplayUnitsMetric(metric);
            details.update(c.position);
            const auto expected = expectedScopeReadings(c, metric);
            for (int row = 0; row < KvScopeDetails::row_count; ++row)
            {
                const auto shown = shownScopeReading(details, row);
                const auto& want = expected[static_cast<std::size_t>(row)];
                EXPECT_EQ(shown.value, want.value) << c.name << (metric ? ", metric, " : ", imperial, ")
                                                   << row_names[row];
                EXPECT_EQ(shown.unit, want.unit) << c.name << (metric ? ", metric, " : ", imperial, ")
                                                 << row_names[row];
            }
        }
    }
}
} // namespace
