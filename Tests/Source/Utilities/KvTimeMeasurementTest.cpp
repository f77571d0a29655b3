/*
 * Checks how KvTimeMeasurement turns labelled time points into aligned text lines. Most tests pass
 * explicit time points counted from a fixed start, which makes the whole text predictable; the
 * last one uses the real clock and compares only how the lines begin. Logging is expected to write
 * the same lines that formatTimestamps returns.
 */
#include <gtest/gtest.h>

#include "Libraries/Logging/KvTestLogCapture.h"
#include "Utilities/KvTimeMeasurement.h"

using KV::Util::KvTimeMeasurement;
using namespace std::chrono_literals;

namespace
{
// Any fixed value would do, since only differences from it are shown.
const KvTimeMeasurement::Clock::time_point kStart{std::chrono::seconds(1000)};
}

TEST(KvTimeMeasurementTest, ReportHasOneLinePerPointAndTheTotalInTheSameColumn)
{
    KvTimeMeasurement measurement("Create Layout", kStart);
    measurement.addTimestamp("After init", kStart + 250ms + 999us); // whole milliseconds: 250
    measurement.addTimestamp("end", kStart + 1000ms);
    // Each point shows the time since the one before it, with fractions cut off. The end lies 1000
    // - 250.999 = 749.001 ms after "After init", giving 749 ms and 74 %, so the shares add up to
    // 99.
    const std::vector<std::string> expected{
        "Create Layout, Point: Start                                        0 ms /  0 %",
        "Create Layout, Point: After init                                 250 ms / 25 %",
        "Create Layout, Point: end                                        749 ms / 74 %",
        "Create Layout, Duration                                         1000 ms",
    };
    EXPECT_EQ(measurement.formatTimestamps(), expected);

    KV::Test::KvTestLogCapture capture;
    measurement.logTimestamps();
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(lines[i].message, KV::Test::KvTestLogCapture::expectedPrefix("     Clock") + expected[i]);
        EXPECT_EQ(lines[i].level, el::Level::Debug);
    }
}

TEST(KvTimeMeasurementTest, PointsWithinOneMillisecondGiveZeroShares)
{
    // The whole run lasts 0.9 ms, which counts as 0 ms, so the shares must come out as zero
    // without dividing by the total.
    KvTimeMeasurement measurement("Analyse", kStart);
    measurement.addTimestamp("a", kStart + 300us);
    measurement.addTimestamp("end", kStart + 900us);
    EXPECT_EQ(measurement.formatTimestamps(),
              (std::vector<std::string>{"Analyse, Point: Start                                        0 ms /  0 %",
                                        "Analyse, Point: a                                            0 ms /  0 %",
                                        "Analyse, Point: end                                          0 ms /  0 %",
                                        "Analyse, Duration                                            0 ms"}));
}

TEST(KvTimeMeasurementTest, APointAtTheSameTimeKeepsTheFirstLabel)
{
    KvTimeMeasurement measurement("M", kStart);
    measurement.addTimestamp("first", kStart + 5ms);
    measurement.addTimestamp("second", kStart + 5ms);
    const auto lines = measurement.formatTimestamps();
    ASSERT_EQ(lines.size(), 4u);
    // The second point keeps its own line, 0 ms after the first, but under the first one's label.
    EXPECT_EQ(lines[2], "M, Point: first                                        0 ms /  0 %");
}

TEST(KvTimeMeasurementTest, RealClockPointsAreInOrder)
{
    KvTimeMeasurement measurement("Live");
    measurement.addTimestamp("end");
    const auto lines = measurement.formatTimestamps();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Live, Point: Start ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("Live, Point: end ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("Live, Duration ", 0), 0u);
}
