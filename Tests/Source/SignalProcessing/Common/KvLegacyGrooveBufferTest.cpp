/*
 * Checks that a KvLegacyGrooveBuffer built from a KvGrooveBuffer holds the left edge in channel 0
 * and the right edge in channel 1, as doubles. The groove must have its samples, fields and radii
 * in place first, since the constructor takes the edges from them.
 */
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "SignalProcessing/Common/KvLegacyGrooveBuffer.h"

#include <gtest/gtest.h>

namespace
{
using KV::Data::KvGrooveBuffer;
using KV::Data::KvLegacyGrooveBuffer;

TEST(KvLegacyGrooveBufferTest, EdgesPerSampleInDoublePrecision)
{
    KvGrooveBuffer groove(5);
    groove.samples_per_revolution = 4;
    groove.start_radius = 146.05f;
    for (int i = 0; i < 5; ++i)
    {
        // The walls grow at different rates and with opposite signs, so swapped channels or a
        // wrong sign would show.
        groove.setSample(0, i, 0.001f * static_cast<float>(i));
        groove.setSample(1, i, -0.002f * static_cast<float>(i));
        groove.setSample(2, i, 0.1f);
        groove.setSample(3, i, 0.025f);
    }
    groove.processRadius(0, 5);
    const KvLegacyGrooveBuffer legacy(groove);
    ASSERT_EQ(legacy.getNumChannels(), 2);
    ASSERT_EQ(legacy.getNumSamples(), 5);
    for (int i = 0; i < 5; ++i)
    {
        const double r = 146.05f - i * static_cast<double>(0.1f) / 4; // start radius less i · pitch / J
        // Multiplied in float like the stored sample; a double product would miss the 1e-12
        // tolerance.
        const double l = 0.001f * static_cast<float>(i);
        const double rw = -0.002f * static_cast<float>(i);
        // At i = 4 the radius is 145.95, giving 145.921 here and 145.983 for the right edge.
        EXPECT_NEAR(legacy.getSample(0, i), (r - 0.025f) - l, 1e-12);
        EXPECT_NEAR(legacy.getSample(1, i), (r + 0.025f) - rw, 1e-12);
        // Kept in double: closer than the groove buffer's float edges can be.
        EXPECT_NEAR(legacy.getSample(0, i), groove.getRadiusLeftEdge(i), 1e-5);
    }
}

TEST(KvLegacyGrooveBufferTest, FlatGrooveHasBothEdgesOnTheRadius)
{
    KvGrooveBuffer groove(3);
    groove.start_radius = 50.0f;
    groove.samples_per_revolution = 2;
    groove.processRadius(0, 3);
    const KvLegacyGrooveBuffer legacy(groove);
    for (int i = 0; i < 3; ++i)
    {
        // Exact, because zero pitch, depth and walls leave 50 unrounded.
        EXPECT_EQ(legacy.getSample(0, i), 50.0);
        EXPECT_EQ(legacy.getSample(1, i), 50.0);
    }
}

TEST(KvLegacyGrooveBufferTest, SizedBufferStartsCleared)
{
    const KvLegacyGrooveBuffer sized(4097);
    EXPECT_EQ(sized.getNumChannels(), 2);
    EXPECT_EQ(sized.getNumSamples(), 4097);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 4097; ++i)
            ASSERT_EQ(sized.getReadPointer(channel)[i], 0.0);
    EXPECT_EQ(KvLegacyGrooveBuffer(KvGrooveBuffer(0)).getNumSamples(), 0);
}
} // namespace
