#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

namespace KV::Data
{
class KvGrooveBuffer;
}

namespace KV::SignalProcessing
{
// How strongly the wall and the depth of the turn half a revolution ahead
// enter the predicted land: the common form takes both as they are, the
// VMS80 pitch computer scales them by its lateral and vertical offsets.
struct KvLandPredictionWeights
{
    bool weighted = false;
    double lateral = 1.0;
    double vertical = 1.0;

    // Offsets in dB; -100 dB or less removes the term.
    static KvLandPredictionWeights fromOffsets(double lateral_db, double vertical_db);
};

// The depth and pitch channels of a groove buffer: four writers of ramped
// constants and the two look-ahead controllers (depth limiter, pitch
// control). Ranges are (start, count) in groove samples; whatever part of a
// range lies outside the buffer is left out, so no write leaves the buffer.
// Ramps are linear over a tenth of a second (never more than the range).
class KvGrooveProfiles
{
public:
    // Returns true when the work in progress is to stop.
    using CancelCheck = std::function<bool()>;

    // The controllers' data may come from work still running beside them:
    // before each revolution of their work they say up to which sample their
    // own writes are done and ask for what they will read up to (both one
    // past the end). False: that data will not come, and the controller
    // stops as on a cancel.
    using Flow = std::function<bool(std::int64_t done, std::int64_t needed)>;

    // revolution_length is J (samples per revolution, at least 2).
    KvGrooveProfiles(KV::Data::KvGrooveBuffer& groove, double sample_rate, int revolution_length,
                     CancelCheck cancelled = {});

    void setFlow(Flow flow) { m_flow = std::move(flow); }

    void setDepth(int start, int count, bool fade_in, bool fade_out, double value);
    void addDepth(int start, int count, bool fade_in, bool fade_out, double value);
    // With fade_in the pitch moves linearly from the pitch of the sample
    // before the range (0 at the start of the groove) to value.
    void setPitch(int start, int count, bool fade_in, bool fade_out, double value);
    void addPitch(int start, int count, bool fade_in, bool fade_out, double value);

    // Adds to the depth an offset planned half a revolution ahead, so that
    // the depth of the cut (half the groove width at the surface) stays at
    // or above floor over the whole range; over its first half revolution,
    // which nothing before the range plans for, the offset starts at what
    // that half revolution needs, and the offset planned for the last half
    // revolution is applied there too. Returns false when cancelled (the
    // depth is then partly written).
    bool limitDepth(int start, int count, double floor);

    // Writes the pitch over the range so that the land predicted between
    // the turn half a revolution behind and the one half a revolution ahead
    // stays at or above min_land. With following_depth, the groove cut after
    // the range (walls at rest, cut at that depth) is the turn ahead over the
    // range's last half revolution, so the last turn keeps its land to it;
    // without, that half revolution keeps the final pitch. Returns false when
    // cancelled.
    bool controlPitch(int start, int count, double min_land, const KvLandPredictionWeights& weights,
                      std::optional<double> following_depth = std::nullopt);

    // Ramp length for a range of count samples.
    int getFadeLength(int count) const noexcept;

private:
    enum class Mode
    {
        Set,
        Add
    };
    void writeRamped(int channel, Mode mode, int start, int count, bool fade_in, bool fade_out, double value);
    float* channelForWriting(int channel);
    bool isCancelled() const { return m_cancelled && m_cancelled(); }
    // Before a revolution of work from `next` on, whose reads reach half a
    // revolution ahead of the samples written but never `limit`.
    bool flowOn(std::int64_t next, std::int64_t limit) const
    {
        return !m_flow
               || m_flow(next, std::min<std::int64_t>(next + m_revolution_length + m_half_revolution + 1, limit));
    }

    KV::Data::KvGrooveBuffer& m_groove;
    double m_sample_rate;
    int m_revolution_length;
    int m_half_revolution;
    CancelCheck m_cancelled;
    Flow m_flow;
};
} // namespace KV::SignalProcessing
