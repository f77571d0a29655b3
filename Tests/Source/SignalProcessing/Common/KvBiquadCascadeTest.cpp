/*
 * Checks a multi-channel cascade of second-order filter sections against a plain double-precision
 * reference. The helpers build coefficients, noise input and reference output in one shared
 * layout, five values per section and channel after channel, which is also what create receives.
 * The first test compares out-of-place filtering in one block with in-place filtering in two. The
 * others cover running create again on a used cascade, and calls on one that was never created or
 * is already destroyed.
 */
#include <gtest/gtest.h>

#include "SignalProcessing/Common/KvBiquadCascade.h"
#include "Source/SignalProcessing/Common/KvDspTestSupport.h"

using KV::SignalProcessing::KvBiquadCascade;

namespace
{
// Stable sections with poles near z = 1, as the DC blocker and RIAA have.
const double kSections[3][5] = {
    {1.0, -1.0, 0.0, -0.9995, 0.0},
    {2.25004172, -1.8257488, -0.338769495, -1.86830044, 0.868720531},
    {0.2, 0.4, 0.2, -0.3, 0.1},
};

// channels x sections, channel c using the sections rotated by c.
std::vector<double> makeCoefficients(int sections, int channels)
{
    std::vector<double> array;
    // The rotation gives each channel its own section order, so mixed-up channels change the
    // result. With 2 sections and 2 channels, channel 0 gets rows 0 and 1, channel 1 gets rows 1
    // and 2.
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < sections; ++k)
            for (int i = 0; i < 5; ++i)
                array.push_back(kSections[(k + c) % 3][i]);
    return array;
}

std::vector<std::vector<float>> makeInput(int channels, int samples)
{
    std::vector<std::vector<float>> input;
    // A separate seed per channel keeps the signals different, so a channel swap cannot pass
    // unnoticed.
    for (int c = 0; c < channels; ++c)
        input.push_back(KV::Test::makeNoise(samples, 100u + static_cast<std::uint32_t>(c)));
    return input;
}

std::vector<std::vector<double>> reference(const std::vector<double>& coefficients, int sections,
                                           const std::vector<std::vector<float>>& input)
{
    std::vector<std::vector<double>> output;
    for (std::size_t c = 0; c < input.size(); ++c)
    {
        // Built anew for each channel, so all delay values start at zero and no state crosses
        // channels.
        std::vector<KV::Test::NaiveBiquad> cascade;
        for (int k = 0; k < sections; ++k)
        {
            // Same order as makeCoefficients: for channel 1, section 1 of 2 the offset is (1 * 2 +
            // 1) * 5 = 15.
            const double* s = &coefficients[(c * static_cast<std::size_t>(sections) + static_cast<std::size_t>(k)) * 5];
            cascade.push_back({s[0], s[1], s[2], s[3], s[4]});
        }
        std::vector<double> out;
        for (const float x : input[c])
        {
            double v = x;
            // Each section filters the output of the one before; with no sections the sample
            // passes through unchanged.
            for (auto& section : cascade)
                v = section.step(v);
            out.push_back(v);
        }
        output.push_back(out);
    }
    return output;
}
} // namespace

TEST(KvBiquadCascadeTest, MatchesANaiveDoubleDirectFormAndOneBlockEqualsTwo)
{
    const int samples = 4000;
    // Zero sections must act as a plain copy, and counts above 3 reuse rows of the table.
    for (const int sections : {0, 1, 2, 3, 4, 6})
        for (const int channels : {1, 2, 3})
        {
            SCOPED_TRACE(::testing::Message() << sections << " sections, " << channels << " channels");
            const auto coefficients = makeCoefficients(sections, channels);
            const auto input = makeInput(channels, samples);
            const auto expected = reference(coefficients, sections, input);

            // Out of place, in one block.
            KvBiquadCascade whole;
            whole.create(coefficients.data(), sections, channels);
            std::vector<std::vector<float>> out(static_cast<std::size_t>(channels), std::vector<float>(samples));
            std::vector<const float*> in_ptr;
            std::vector<float*> out_ptr;
            for (int c = 0; c < channels; ++c)
            {
                in_ptr.push_back(input[static_cast<std::size_t>(c)].data());
                out_ptr.push_back(out[static_cast<std::size_t>(c)].data());
            }
            whole.process(in_ptr.data(), out_ptr.data(), channels, samples);

            // In place, in two blocks.
            KvBiquadCascade split;
            split.create(coefficients.data(), sections, channels);
            auto in_place = input;
            std::vector<float*> data;
            for (auto& channel : in_place)
                data.push_back(channel.data());
            split.process(data.data(), data.data(), channels, 1234);
            // The second call continues at sample 1234, so it matches the single block only if the
            // filter state survives between calls.
            for (auto& p : data)
                p += 1234;
            split.process(data.data(), data.data(), channels, samples - 1234);

            for (std::size_t c = 0; c < static_cast<std::size_t>(channels); ++c)
                for (std::size_t i = 0; i < static_cast<std::size_t>(samples); ++i)
                {
                    // The tolerance grows with the signal: 1e-6 near zero, 1e-5 for an expected
                    // value of 9.
                    ASSERT_NEAR(out[c][i], expected[c][i], 1e-6 * (1.0 + std::abs(expected[c][i]))) << c << " " << i;
                    // Exact equality: neither the block border nor working in place may change a
                    // single bit.
                    ASSERT_EQ(in_place[c][i], out[c][i]) << c << " " << i;
                }
        }
}

TEST(KvBiquadCascadeTest, ANewSetUpStartsWithZeroState)
{
    const auto coefficients = makeCoefficients(2, 2);
    KvBiquadCascade cascade;
    cascade.create(coefficients.data(), 2, 2);
    std::vector<float> left(100, 1.0f), right(100, -1.0f);
    float* data[2] = {left.data(), right.data()};
    // Leaves non-zero state in both channels, which the second create has to clear without a
    // destroy in between.
    cascade.process(data, data, 2, 100);

    cascade.create(coefficients.data(), 2, 2);
    std::vector<float> impulse_l(50, 0.0f), impulse_r(50, 0.0f);
    impulse_l[0] = 1.0f;
    float* impulse[2] = {impulse_l.data(), impulse_r.data()};
    cascade.process(impulse, impulse, 2, 50);
    // From zero state a section's first output is b0 times its input, so the impulse yields 1.0 *
    // 2.25004172.
    EXPECT_FLOAT_EQ(impulse_l[0], static_cast<float>(kSections[0][0] * kSections[1][0]));
    // The right channel gets only zeros, so any non-zero output would be state left from the first
    // run.
    for (const float v : impulse_r)
        ASSERT_EQ(v, 0.0f);
}

TEST(KvBiquadCascadeTest, DestroyingTwiceOrNeverMadeIsHarmless)
{
    KvBiquadCascade never_made;
    never_made.destroy();
    never_made.destroy();
    EXPECT_FALSE(never_made.isCreated());
    std::vector<float> samples{1.0f, 2.0f};
    float* data[1] = {samples.data()};
    never_made.process(data, data, 1, 2); // no set-up: untouched
    EXPECT_EQ(samples, (std::vector<float>{1.0f, 2.0f}));

    const auto coefficients = makeCoefficients(1, 2);
    KvBiquadCascade cascade;
    cascade.create(coefficients.data(), 1, 2);
    EXPECT_TRUE(cascade.isCreated());
    cascade.destroy();
    cascade.destroy();
    EXPECT_FALSE(cascade.isCreated());
}
