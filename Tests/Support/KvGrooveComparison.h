/*
 * Compares two groove buffers or two preview buffers with plain equality and no tolerance, so a
 * NaN counts as a difference even against another NaN. The sizes are checked first because the
 * loops index both buffers by the expected one's size. A fatal failure leaves only the helper: the
 * calling test runs on unless it checks for that itself.
 */
#pragma once

#include <gtest/gtest.h>

#include "Components/ProjectData/Tracks/KvStereoBuffer.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"

namespace KV::Test
{
// Naive comparison of every value, bit for bit: the layout figures, each
// channel and the radius; stops at the first differing sample.
inline void expectSameGroove(const KV::Data::KvGrooveBuffer& actual, const KV::Data::KvGrooveBuffer& expected)
{
    ASSERT_EQ(actual.getNumSamples(), expected.getNumSamples());
    // Non-fatal, so one run shows every layout figure that differs, and the samples are still
    // compared.
    EXPECT_EQ(actual.sample_rate, expected.sample_rate);
    EXPECT_EQ(actual.start_radius, expected.start_radius);
    EXPECT_EQ(actual.samples_per_revolution, expected.samples_per_revolution);
    EXPECT_EQ(actual.audio_start_sample, expected.audio_start_sample);
    EXPECT_EQ(actual.audio_sample_count, expected.audio_sample_count);
    EXPECT_EQ(actual.lead_out_sample_count, expected.lead_out_sample_count);
    for (int i = 0; i < expected.getNumSamples(); ++i)
    {
        // All channels of one sample come before the next sample, so the failure reported is the
        // earliest in the groove.
        for (int c = 0; c < KV::Data::KvGrooveBuffer::kNumChannels; ++c)
            ASSERT_EQ(actual.getSample(c, i), expected.getSample(c, i)) << "channel " << c << " sample " << i;
        ASSERT_EQ(actual.getRadiusData()[i], expected.getRadiusData()[i]) << "radius " << i;
    }
}

inline void expectSamePreview(const KV::Data::KvStereoBuffer& actual, const KV::Data::KvStereoBuffer& expected)
{
    ASSERT_EQ(actual.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ(actual.getNumSamples(), expected.getNumSamples());
    // Channel by channel here: a difference in channel 0 at sample 900 is reported before one in
    // channel 1 at sample 5.
    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ(actual.getSample(c, i), expected.getSample(c, i)) << "channel " << c << " sample " << i;
}
} // namespace KV::Test
