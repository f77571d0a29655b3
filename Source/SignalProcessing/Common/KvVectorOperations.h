#pragma once

namespace KV::SignalProcessing
{
// Vector operations over contiguous arrays (stride 1). Accumulations run in
// double precision. Source and destination may be the same array.
struct KvVectorOperations
{
    // Weighted running sum whose first output is 0 and which leaves the first
    // input out: d[0] = 0, d[k] = d[k-1] + weight * s[k].
    static void runningSum(const float* source, float* destination, int count, float weight) noexcept;
    static void runningSum(const double* source, double* destination, int count, double weight) noexcept;

    // The same sum continued from an earlier one: for every k (the first
    // included) sum += weight * s[k], d[k] = sum, for each of the channels.
    // sums holds one accumulator per channel, updated to the last value.
    static void continueRunningSum(const float* const* sources, float* const* destinations, int numChannels,
                                   int count, float weight, double* sums) noexcept;

    // The double running sum of widened floats plus an offset, in one pass:
    // the same values as convert, runningSum and add one after the other.
    // d[0] = offset, d[k] = (sum of weight * s[1..k]) + offset.
    static void offsetRunningSum(const float* source, double* destination, int count, double weight,
                                 double offset) noexcept;

    // d[k] = s[k], widened.
    static void convert(const float* source, double* destination, int count) noexcept;

    // d[k] = s[k] + value.
    static void add(const double* source, double value, double* destination, int count) noexcept;

    // d[k] = t[i] + (x - i) * (t[i + 1] - t[i]) with x = positions[k],
    // i = floor(x). A position on or past the last entry takes the last entry,
    // one before the first entry the first: the table is never read outside
    // [0, tableSize). Nothing is written for an empty table.
    static void interpolate(const float* table, int tableSize, const float* positions, float* destination,
                            int count) noexcept;
    static void interpolate(const double* table, int tableSize, const double* positions, double* destination,
                            int count) noexcept;
};
} // namespace KV::SignalProcessing
