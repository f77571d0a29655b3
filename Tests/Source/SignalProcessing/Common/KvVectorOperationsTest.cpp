/*
 * Checks the array routines of KvVectorOperations against hand-worked values and plain loops:
 * weighted running sums, widening, adding a constant and table interpolation. The tests also fix
 * the rules callers depend on: input and output may be the same array for the sums and the
 * addition, sums accumulate in double, and a zero count or an empty table writes nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

#include "Source/SignalProcessing/Common/KvDspTestSupport.h"
#include "SignalProcessing/Common/KvVectorOperations.h"

using Ops = KV::SignalProcessing::KvVectorOperations;

TEST(KvVectorOperationsTest, RunningSumStartsAtZeroAndSkipsTheFirstInput)
{
    const std::vector<float> input{100.0f, 1.0f, 2.0f, -4.0f, 0.5f};
    // Prefilled with -1 so that an element left unwritten would be noticed.
    std::vector<float> output(input.size(), -1.0f);
    Ops::runningSum(input.data(), output.data(), 5, 0.5f);
    // The 100 is skipped: 0, then + 1 * 0.5 = 0.5, + 2 * 0.5 = 1.5, - 4 * 0.5 = -0.5, + 0.5 * 0.5
    // = -0.25.
    EXPECT_EQ(output, (std::vector<float>{0.0f, 0.5f, 1.5f, -0.5f, -0.25f}));

    std::vector<double> values{7.0, 1.0, 1.0, 1.0};
    Ops::runningSum(values.data(), values.data(), 4, -0.25); // in place
    EXPECT_EQ(values, (std::vector<double>{0.0, -0.25, -0.5, -0.75}));

    Ops::runningSum(values.data(), values.data(), 0, 1.0); // nothing to do
}

TEST(KvVectorOperationsTest, RunningSumAccumulatesInDouble)
{
    // A whole side in one call: a float accumulator would stall at 2^24 * weight.
    const int n = 20'000'000;
    auto data = std::make_unique<float[]>(static_cast<std::size_t>(n));
    std::fill(data.get(), data.get() + n, 1.0f);
    Ops::runningSum(data.get(), data.get(), n, 1.0f);
    // 19,999,999 is odd and above 2^24 = 16,777,216, so it has no exact float; the cast rounds the
    // expected value just as the output is rounded.
    EXPECT_EQ(data[n - 1], static_cast<float>(n - 1));
}

TEST(KvVectorOperationsTest, ContinuedSumsMatchANaiveLoopPerChannel)
{
    for (const int channels : {1, 2, 3})
    {
        SCOPED_TRACE(channels);
        std::vector<std::vector<float>> data;
        // Each channel has its own seed, so reading or summing the wrong channel changes the
        // result.
        for (int c = 0; c < channels; ++c)
            data.push_back(KV::Test::makeNoise(1000, 40u + static_cast<std::uint32_t>(c)));
        // The sums overwrite their input, so the reference loop needs this copy.
        const auto input = data;
        std::vector<float*> pointers;
        for (auto& channel : data)
            pointers.push_back(channel.data());
        std::vector<double> sums(static_cast<std::size_t>(channels), 0.25);
        // Unlike runningSum(), this counts the first input and starts from the sum passed in, here
        // 0.25.
        Ops::continueRunningSum(pointers.data(), pointers.data(), channels, 1000, 0.125f, sums.data());
        for (std::size_t c = 0; c < static_cast<std::size_t>(channels); ++c)
        {
            double sum = 0.25;
            for (std::size_t i = 0; i < 1000; ++i)
            {
                sum += 0.125 * input[c][i];
                ASSERT_EQ(data[c][i], static_cast<float>(sum)) << c << " " << i;
            }
            // The carried sum keeps full double precision although the output is float, so a
            // following block can continue without a rounding step.
            EXPECT_EQ(sums[c], sum);
        }
    }
}

TEST(KvVectorOperationsTest, ConvertAndAdd)
{
    const std::vector<float> source{0.1f, -2.5f, 3.0f};
    std::vector<double> widened(3);
    Ops::convert(source.data(), widened.data(), 3);
    // Widening keeps the float's rounding error, hence double(0.1f) and not 0.1.
    EXPECT_EQ(widened, (std::vector<double>{double(0.1f), -2.5, 3.0}));
    Ops::add(widened.data(), 10.0, widened.data(), 3);
    EXPECT_EQ(widened, (std::vector<double>{double(0.1f) + 10.0, 7.5, 13.0}));
}

TEST(KvVectorOperationsTest, InterpolationNeverReadsPastTheTable)
{
    // Exactly sized heap arrays, so AddressSanitizer sees any read beyond them.
    const int size = 4;
    auto table = std::make_unique<float[]>(size);
    const float values[size] = {1.0f, 3.0f, 2.0f, 10.0f};
    std::copy(values, values + size, table.get());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float position, expected;
    };
    // Inside the table the value is linear between neighbours: 1.25 gives 3 + 0.25 * (2 - 3) =
    // 2.75. Positions from 3 upwards give the last entry, negative ones the first, and NaN the
    // last.
    const Case cases[] = {{0.0f, 1.0f},  {0.5f, 2.0f},   {1.25f, 2.75f}, {2.5f, 6.0f},  {2.999f, 9.992f},
                          {3.0f, 10.0f}, {3.5f, 10.0f}, {1e9f, 10.0f},  {-0.5f, 1.0f}, {nan, 10.0f}};
    const int n = static_cast<int>(std::size(cases));
    auto positions = std::make_unique<float[]>(static_cast<std::size_t>(n));
    auto output = std::make_unique<float[]>(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        positions[k] = cases[k].position;
    Ops::interpolate(table.get(), size, positions.get(), output.get(), n);
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR(output[k], cases[k].expected, 1e-5f) << cases[k].position;

    // A table of one entry has no neighbour to blend with, so that entry is the answer for every
    // position.
    auto table_d = std::make_unique<double[]>(1);
    table_d[0] = 42.0;
    const double positions_d[3] = {0.0, 0.7, 5.0};
    double output_d[3] = {};
    Ops::interpolate(table_d.get(), 1, positions_d, output_d, 3);
    EXPECT_EQ(output_d[0], 42.0);
    EXPECT_EQ(output_d[1], 42.0);
    EXPECT_EQ(output_d[2], 42.0);

    double untouched = -1.0;
    Ops::interpolate(static_cast<const double*>(nullptr), 0, positions_d, &untouched, 1);
    EXPECT_EQ(untouched, -1.0);
}

TEST(KvVectorOperationsTest, OffsetRunningSumEqualsTheThreeSeparatePassesBitForBit)
{
    const auto source = KV::Test::makeNoise(5000, 77u);
    // The first sum is 0.0, and 0.0 + -0.0 is +0.0. Storing the offset itself there would leave a
    // sign bit that memcmp sees, though == would not.
    for (const double offset : {0.0, -0.0, 73.25, -1.0e-9})
    {
        SCOPED_TRACE(offset);
        std::vector<double> separate(source.size());
        Ops::convert(source.data(), separate.data(), 5000);
        Ops::runningSum(separate.data(), separate.data(), 5000, -1.0 / 1800.0);
        // The offset is added to each finished sum. Starting the accumulator at 73.25 instead
        // could round differently and break the bitwise match.
        Ops::add(separate.data(), offset, separate.data(), 5000);
        std::vector<double> fused(source.size(), 99.0);
        Ops::offsetRunningSum(source.data(), fused.data(), 5000, -1.0 / 1800.0, offset);
        ASSERT_EQ(0, std::memcmp(separate.data(), fused.data(), separate.size() * sizeof(double)));
    }
    std::vector<double> untouched{1.0};
    Ops::offsetRunningSum(source.data(), untouched.data(), 0, 1.0, 5.0);
    EXPECT_EQ(untouched[0], 1.0);
}
