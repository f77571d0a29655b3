#include "SignalProcessing/Layout/KvGrooveProfiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <JuceHeader.h>

#include "SignalProcessing/Common/KvGrooveBuffer.h"

namespace KV::SignalProcessing
{
namespace
{

// The part of [start, start + count) that lies inside [0, size).
struct Span
{
    int first = 0;
    int last = 0; // one past the end

    bool isEmpty() const noexcept { return last <= first; }
};

Span clip(int start, int count, int size)
{
    const std::int64_t begin = std::max<std::int64_t>(start, 0);
    const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(start) + std::max(count, 0), size);
    return end > begin ? Span{static_cast<int>(begin), static_cast<int>(end)} : Span{};
}

// A fade-out multiplies the last F samples by (distance to the end) / F.
float applyFadeOut(float v, int index, int count, int fade)
{
    const int from_end = count - 1 - index;
    if (from_end < fade)
        return static_cast<float>(static_cast<double>(v) * (static_cast<double>(from_end) / fade));
    return v;
}
} // namespace

KvLandPredictionWeights KvLandPredictionWeights::fromOffsets(double lateral_db, double vertical_db)
{
    KvLandPredictionWeights weights;
    weights.weighted = true;
    weights.lateral = lateral_db > -100.0 ? std::pow(10.0, 0.05 * lateral_db) : 0.0;
    weights.vertical = vertical_db > -100.0 ? std::pow(10.0, 0.05 * vertical_db) : 0.0;
    return weights;
}

KvGrooveProfiles::KvGrooveProfiles(KV::Data::KvGrooveBuffer& groove, double sample_rate, int revolution_length,
                                   CancelCheck cancelled)
    : m_groove(groove),
      m_sample_rate(sample_rate),
      m_revolution_length(revolution_length),
      m_half_revolution(revolution_length / 2),
      m_cancelled(std::move(cancelled))
{
    jassert(m_revolution_length >= 2);
}

float* KvGrooveProfiles::channelForWriting(int channel)
{
    // Taking a write pointer marks the buffer as written; once it is, a
    // pointer is taken without marking it again, so that work on other
    // threads may write other channels of the same buffer meanwhile.
    if (m_groove.hasBeenCleared())
        return m_groove.getWritePointer(channel);
    return const_cast<float*>(m_groove.getReadPointer(channel));
}

int KvGrooveProfiles::getFadeLength(int count) const noexcept
{
    return std::min(juce::roundToInt(m_sample_rate / 10.0), std::max(count, 0));
}

void KvGrooveProfiles::writeRamped(int channel, Mode mode, int start, int count, bool fade_in, bool fade_out,
                                   double value)
{
    const Span span = clip(start, count, m_groove.getNumSamples());
    if (span.isEmpty())
        return;
    const int fade = getFadeLength(count);
    const auto constant = static_cast<float>(value);
    float* data = channelForWriting(channel);

    // Ramps where they reach, one vector operation for the flat middle.
    const int ramp_in_end = fade_in ? start + fade : start;
    const int ramp_out_begin = fade_out ? start + count - fade : start + count;
    const int flat_first = std::clamp(std::max(ramp_in_end, span.first), span.first, span.last);
    const int flat_last = std::clamp(std::min(ramp_out_begin, span.last), flat_first, span.last);

    auto rampValue = [&](int sample)
    {
        const int index = sample - start;
        float v = constant;
        if (fade > 0 && fade_in && index < fade)
            v = static_cast<float>(static_cast<double>(v) * (static_cast<double>(index) / fade));
        if (fade > 0 && fade_out)
            v = applyFadeOut(v, index, count, fade);
        return v;
    };
    auto writeOne = [&](int sample)
    {
        const float v = rampValue(sample);
        data[sample] = mode == Mode::Set ? v : static_cast<float>(static_cast<double>(data[sample]) + v);
    };

    for (int sample = span.first; sample < flat_first; ++sample)
        writeOne(sample);
    if (flat_last > flat_first)
    {
        if (mode == Mode::Set)
            juce::FloatVectorOperations::fill(data + flat_first, constant, flat_last - flat_first);
        else
            juce::FloatVectorOperations::add(data + flat_first, constant, flat_last - flat_first);
    }
    for (int sample = std::max(flat_last, flat_first); sample < span.last; ++sample)
        writeOne(sample);
}

void KvGrooveProfiles::setDepth(int start, int count, bool fade_in, bool fade_out, double value)
{
    writeRamped(Data::KvGrooveBuffer::kDepth, Mode::Set, start, count, fade_in, fade_out, value);
}

void KvGrooveProfiles::addDepth(int start, int count, bool fade_in, bool fade_out, double value)
{
    writeRamped(Data::KvGrooveBuffer::kDepth, Mode::Add, start, count, fade_in, fade_out, value);
}

void KvGrooveProfiles::addPitch(int start, int count, bool fade_in, bool fade_out, double value)
{
    writeRamped(Data::KvGrooveBuffer::kPitch, Mode::Add, start, count, fade_in, fade_out, value);
}

void KvGrooveProfiles::setPitch(int start, int count, bool fade_in, bool fade_out, double value)
{
    const Span span = clip(start, count, m_groove.getNumSamples());
    if (span.isEmpty())
        return;
    float* pitch = channelForWriting(Data::KvGrooveBuffer::kPitch);
    if (!fade_in && !fade_out)
    {
        juce::FloatVectorOperations::fill(pitch + span.first, static_cast<float>(value), span.last - span.first);
        return;
    }

    const int fade = getFadeLength(count);
    const double previous = (fade_in && start > 0 && start <= m_groove.getNumSamples())
                                ? static_cast<double>(pitch[start - 1])
                                : 0.0;
    const double step = fade > 0 ? (value - previous) / fade : 0.0;
    const auto constant = static_cast<float>(value);
    auto pitchAt = [&](int sample)
    {
        const int index = sample - start;
        float v = constant;
        if (fade > 0 && fade_in && index < fade)
            v = static_cast<float>(previous + index * step);
        if (fade > 0 && fade_out)
            v = applyFadeOut(v, index, count, fade);
        return v;
    };
    // Ramps sample by sample, the flat middle in one vector operation.
    const int flat_first = std::clamp(fade_in ? start + fade : start, span.first, span.last);
    const int flat_last = std::clamp(fade_out ? start + count - fade : start + count, flat_first, span.last);
    for (int sample = span.first; sample < flat_first; ++sample)
        pitch[sample] = pitchAt(sample);
    juce::FloatVectorOperations::fill(pitch + flat_first, constant, flat_last - flat_first);
    for (int sample = flat_last; sample < span.last; ++sample)
        pitch[sample] = pitchAt(sample);
}

bool KvGrooveProfiles::limitDepth(int start, int count, double floor)
{
    const int half = m_half_revolution;
    if (count <= 0 || half <= 0)
        return true;
    const int size = m_groove.getNumSamples();
    const float* left = m_groove.getReadPointer(Data::KvGrooveBuffer::kLeft);
    const float* right = m_groove.getReadPointer(Data::KvGrooveBuffer::kRight);
    float* depth = channelForWriting(Data::KvGrooveBuffer::kDepth);

    // The depth of the cut is half the width at the surface: the left edge
    // lies at radius - D - L, the right edge at radius + D - R.
    auto cutDepth = [&](int t)
    { return static_cast<double>(depth[t]) + 0.5 * static_cast<double>(left[t] - right[t]); };

    // The plan for a sample is made half a revolution ahead of it: the
    // offset rises by `slope` for `counter` samples, stays for `hold`
    // samples and one more, then returns to 0 over half a revolution. So
    // the sample H ahead gets the plan's end value, or, once the return has
    // begun by then, that value times (counter + hold) / H: a new deficit
    // is weighed against that. The plan is then raised without lowering it
    // anywhere before that sample: by a rise that makes up the deficit
    // within half a revolution, or, when the current rise is steeper, by
    // running that rise on to what is needed and staying there up to that
    // sample. The first half revolution of the range has no samples before
    // it to rise over (in a groove fragment the programme starts at the
    // groove's first sample): the offset starts at the largest deficit there
    // and stays up to the first sample the look-ahead reaches. The last half
    // revolution of the range has nothing ahead to look at: the plans made
    // for it run on there.
    const int end = start + count;
    double offset = 0.0;
    double slope = 0.0;
    int counter = 0;
    int hold = 0;
    const int revolution = m_revolution_length;
    const int limit = std::min(end, size);
    const int first = std::max(start, 0);
    if (!flowOn(first, limit))
        return false;
    double opening = 0.0;
    for (int t = first; t < std::min<std::int64_t>(static_cast<std::int64_t>(start) + half, limit); ++t)
        opening = std::max(opening, floor - cutDepth(t));
    if (opening > 0.0001)
    {
        offset = opening;
        hold = half - 1;
    }
    int until_check = revolution;
    for (int i = 0; i < count; ++i)
    {
        const int s = start + i;
        const int t = s + half;
        if (s >= size)
            break;
        if (s < 0)
            continue;
        if (t < end && t < size)
        {
            const double reached =
                (offset + counter * slope) * std::min(1.0, static_cast<double>(counter + hold) / half);
            const double needed = floor - cutDepth(t);
            if (needed - reached > 0.0001)
            {
                const double rising = std::max(slope, 0.0);
                const double gap = needed - offset;
                if (gap >= rising * half)
                {
                    slope = gap / half;
                    counter = half;
                    hold = 0;
                }
                else
                {
                    // gap < rising * H: the rise gets there within H.
                    const int reach = rising > 0.0 ? static_cast<int>(std::clamp(std::ceil(gap / rising), 0.0,
                                                                                  static_cast<double>(half)))
                                                   : 0;
                    counter = std::max(slope > 0.0 ? counter : 0, reach);
                    slope = rising;
                    hold = half - counter;
                }
            }
        }
        if (counter > 0)
        {
            offset += slope;
            --counter;
        }
        else if (hold > 0)
            --hold;
        else
        {
            slope = -offset / half;
            counter = half;
        }
        depth[s] = static_cast<float>(static_cast<double>(depth[s]) + offset);

        // A countdown, not a division per sample: this loop runs over the whole side.
        if (--until_check == 0)
        {
            until_check = revolution;
            if (isCancelled() || !flowOn(s + 1, limit))
                return false;
        }
    }
    return true;
}

bool KvGrooveProfiles::controlPitch(int start, int count, double min_land, const KvLandPredictionWeights& weights,
                                    std::optional<double> following_depth)
{
    const int half = m_half_revolution;
    const int revolution = m_revolution_length;
    const int size = m_groove.getNumSamples();
    if (half <= 0)
        return true;
    const float* left = m_groove.getReadPointer(Data::KvGrooveBuffer::kLeft);
    const float* right = m_groove.getReadPointer(Data::KvGrooveBuffer::kRight);
    const float* depth = m_groove.getReadPointer(Data::KvGrooveBuffer::kDepth);
    float* pitch = channelForWriting(Data::KvGrooveBuffer::kPitch);
    const auto revolution_f = static_cast<float>(revolution);

    // Outside the groove nothing is cut: walls, depth and pitch count as 0.
    auto at = [size](const float* channel, std::int64_t index)
    { return index >= 0 && index < size ? channel[index] : 0.0f; };

    double sigma = 0.0;
    if (start > half && revolution >= 2)
        for (int k = start - half; k < start; ++k)
            sigma += static_cast<double>(at(pitch, k) / revolution_f);

    double current = start > 0 ? static_cast<double>(at(pitch, start - 1)) : 0.0;
    int counter = -half;
    double window = -std::numeric_limits<double>::infinity();
    const auto lateral = static_cast<float>(weights.lateral);
    const auto vertical = static_cast<float>(weights.vertical);
    const std::int64_t end = static_cast<std::int64_t>(start) + std::max(count, 0);
    const float following = following_depth ? static_cast<float>(*following_depth) : 0.0f;
    // Beyond the range the turn ahead is the following groove, when there is one.
    auto rightAhead = [&](std::int64_t ahead) { return following_depth && ahead >= end ? 0.0f : at(right, ahead); };
    auto depthAhead = [&](std::int64_t ahead) { return following_depth && ahead >= end ? following : at(depth, ahead); };

    const int steps = following_depth ? count : count - half;
    if (!flowOn(start, size))
        return false;
    int until_check = revolution;
    for (int i = 0; i < steps; ++i)
    {
        const std::int64_t behind = static_cast<std::int64_t>(start) + i - half;
        const std::int64_t ahead = static_cast<std::int64_t>(start) + i + half;
        const std::int64_t here = static_cast<std::int64_t>(start) + i;
        const float outer = at(left, behind) + at(depth, behind);
        const float inner = weights.weighted ? rightAhead(ahead) * lateral - depthAhead(ahead) * vertical
                                             : rightAhead(ahead) - depthAhead(ahead);
        const double land = 0.5 * current + sigma + static_cast<double>(inner) - static_cast<double>(outer);

        if (min_land > land)
        {
            current += 2.0 * (min_land - land);
            counter = half;
            window = -std::numeric_limits<double>::infinity();
        }
        else if (counter > 0)
        {
        }
        else if (counter < -half)
        {
            current += window;
            counter = 0;
            window = -std::numeric_limits<double>::infinity();
        }
        else
        {
            window = std::max(min_land - land, window);
        }
        --counter;
        if (here >= 0 && here < size)
            pitch[here] = static_cast<float>(current);
        sigma = sigma - static_cast<double>(at(pitch, behind) / revolution_f) + current / revolution;

        if (--until_check == 0)
        {
            until_check = revolution;
            if (isCancelled() || !flowOn(here + 1, size))
                return false;
        }
    }
    // Without a following groove the last half revolution keeps the final
    // pitch. A range shorter than half a revolution has nothing before the
    // buffer to fill.
    if (!following_depth)
        setPitch(start + count - half, half, false, false, current);
    return true;
}
} // namespace KV::SignalProcessing
