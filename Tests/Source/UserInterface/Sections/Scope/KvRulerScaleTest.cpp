#include <gtest/gtest.h>

#include <cmath>

#include "Support/UI/KvUITest.h"
#include "UserInterface/Sections/Scope/KvRuler.h"

namespace
{
using KV::UI::KvRuler;

using KvRulerScaleTest = KV::Test::KvUITest;

// The numbers along the ruler against the length it covers on the picture:
// at a picture scale of p px/mm the span between the end ticks (the width
// less two 50 px margins) is span / p mm, read in µm or in mil (25.4 µm).
// The labels run from half that length through 0 back to half of it, evenly.
TEST_F(KvRulerScaleTest, LabelsReadTheLengthTheRulerCoversInBothUnitSystems)
{
    const struct
    {
        bool metric;
        int zoom;
        float pixels_per_mm;
        int majors;
    } cases[] = {{true, 200, 300.0f, 11},  {true, 100, 150.0f, 11}, {true, 50, 200.0f, 9},
                 {false, 200, 300.0f, 9}, {false, 100, 250.0f, 9}, {false, 50, 100.0f, 9}};
    for (const auto& c : cases)
    {
        const auto what = juce::String(c.metric ? "metric " : "imperial ") + juce::String(c.zoom);
        KvRuler ruler;
        ruler.setDisplayUnitsMetric(c.metric);
        ruler.setZoomFactor(c.zoom);
        ruler.setPixelsPerMillimetre(c.pixels_per_mm);
        const double span_mm = static_cast<double>(ruler.getWidth() - 100) / static_cast<double>(c.pixels_per_mm);
        const double length = c.metric ? span_mm * 1000.0 : span_mm * 1000.0 / 25.4;
        const auto scale = KvRuler::scaleFor(c.metric, c.zoom);
        ASSERT_EQ(static_cast<int>(scale.labels.size()), c.majors) << what;
        for (int i = 0; i < c.majors; ++i)
        {
            const double expected = std::abs(-length / 2.0 + length * i / (c.majors - 1));
            // The width is whole pixels: within a pixel's worth of the length.
            const double tolerance = (c.metric ? 1000.0 : 1000.0 / 25.4) / c.pixels_per_mm;
            EXPECT_NEAR(scale.labels[static_cast<std::size_t>(i)], expected, tolerance) << what << " label " << i;
        }
    }
}
} // namespace
