/*
 * Implements running sums, widening, offsetting and linear table lookup over plain arrays. The
 * float and double overloads forward to shared templates, so both types follow the same edge
 * rules. Accumulators stay double and are narrowed only on output, so float rounding never feeds
 * back into a sum. The functions keep no state; a sum that spans several blocks lives in the
 * caller's array.
 */
#include "SignalProcessing/Common/KvVectorOperations.h"

#include <cmath>

#include <JuceHeader.h>

namespace KV::SignalProcessing
{
namespace
{
using Lanes = double __attribute__((vector_size(2 * sizeof(double))));

// Each source[k] is read before destination[k] is written, which makes in-place use work. Weight
// 0.5 over {9, 2, 4} gives {0, 1, 3}: the 9 is never used.
template <class Sample>
void runningSumFromZero(const Sample* source, Sample* destination, int count, double weight) noexcept
{
    if (count <= 0)
        return;
    double sum = 0.0;
    destination[0] = Sample(0);
    for (int k = 1; k < count; ++k)
    {
        sum += weight * static_cast<double>(source[k]);
        destination[k] = static_cast<Sample>(sum);
    }
}

template <class Value, class Position>
void interpolateTable(const Value* table, int tableSize, const Position* positions, Value* destination,
                      int count) noexcept
{
    if (tableSize <= 0)
        return;
    const int last = tableSize - 1;
    for (int k = 0; k < count; ++k)
    {
        const Position x = positions[k];
        // Testing for "not below" sends NaN here too, so the integer cast further down only sees
        // values inside the table.
        if (!(x < static_cast<Position>(last))) // also a NaN position
        {
            destination[k] = table[last];
            continue;
        }
        if (x < Position(0))
        {
            destination[k] = table[0];
            continue;
        }
        const int i = static_cast<int>(x); // x >= 0: truncation is the floor
        const Value fraction = static_cast<Value>(x - static_cast<Position>(i));
        // Here i is at most last - 1, so i + 1 is a valid entry. For table {0, 10, 20, 40} and x =
        // 1.25, this is 10 + 0.25 * 10 = 12.5.
        destination[k] = table[i] + fraction * (table[i + 1] - table[i]);
    }
}
} // namespace

void KvVectorOperations::runningSum(const float* source, float* destination, int count, float weight) noexcept
{
    runningSumFromZero(source, destination, count, static_cast<double>(weight));
}

void KvVectorOperations::runningSum(const double* source, double* destination, int count, double weight) noexcept
{
    runningSumFromZero(source, destination, count, weight);
}

void KvVectorOperations::continueRunningSum(const float* const* sources, float* const* destinations,
                                            int numChannels, int count, float weight, double* sums) noexcept
{
    const double w = weight;
    int channel = 0;
    // Two channels share one loop, a lane each, so their additions overlap.
    for (; channel + 1 < numChannels; channel += 2)
    {
        const float* s0 = sources[channel];
        const float* s1 = sources[channel + 1];
        float* d0 = destinations[channel];
        float* d1 = destinations[channel + 1];
        const Lanes weights = {w, w};
        // Resuming from the caller's totals lets consecutive blocks join without a jump.
        Lanes sum = {sums[channel], sums[channel + 1]};
        for (int k = 0; k < count; ++k)
        {
            const Lanes x = {static_cast<double>(s0[k]), static_cast<double>(s1[k])};
            sum += weights * x;
            d0[k] = static_cast<float>(sum[0]);
            d1[k] = static_cast<float>(sum[1]);
        }
        sums[channel] = sum[0];
        sums[channel + 1] = sum[1];
    }
    // Takes the channel left over when the number is odd: of three, 0 and 1 run as a pair and 2
    // runs here.
    for (; channel < numChannels; ++channel)
    {
        const float* s = sources[channel];
        float* d = destinations[channel];
        double sum = sums[channel];
        for (int k = 0; k < count; ++k)
        {
            sum += w * static_cast<double>(s[k]);
            d[k] = static_cast<float>(sum);
        }
        sums[channel] = sum;
    }
}

void KvVectorOperations::offsetRunningSum(const float* source, double* destination, int count, double weight,
                                          double offset) noexcept
{
    if (count <= 0)
        return;
    double sum = 0.0;
    // The offset is added to each output and kept out of the sum, so rounding matches the separate
    // passes. Offset 150 and weight -0.5 over {9, 2, 4} give {150, 149, 147}.
    destination[0] = sum + offset;
    for (int k = 1; k < count; ++k)
    {
        sum += weight * static_cast<double>(source[k]);
        destination[k] = sum + offset;
    }
}

void KvVectorOperations::convert(const float* source, double* destination, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        destination[k] = static_cast<double>(source[k]);
}

void KvVectorOperations::add(const double* source, double value, double* destination, int count) noexcept
{
    // JUCE takes the destination first, unlike the parameters here.
    if (count > 0)
        juce::FloatVectorOperations::add(destination, source, value, count);
}

void KvVectorOperations::interpolate(const float* table, int tableSize, const float* positions, float* destination,
                                     int count) noexcept
{
    interpolateTable(table, tableSize, positions, destination, count);
}

void KvVectorOperations::interpolate(const double* table, int tableSize, const double* positions,
                                     double* destination, int count) noexcept
{
    interpolateTable(table, tableSize, positions, destination, count);
}
} // namespace KV::SignalProcessing
