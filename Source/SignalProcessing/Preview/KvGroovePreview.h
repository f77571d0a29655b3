#pragma once

#include <JuceHeader.h>

namespace KV::Data
{
class KvGrooveBuffer;
class KvProjectSettings;
class KvSide;
class KvStereoBuffer;
} // namespace KV::Data

namespace KV::ThreadPool
{
class KvJobControlObject;
}

namespace KV::SignalProcessing
{
class KvProgressShare;

// The analog preview of one side: the signed stylus velocity of each groove
// wall over the audio part of the groove, scaled by the lathe's peak velocity
// and input sensitivity, then played back through RIAA de-emphasis, a DC
// blocker and a safety limiter. Made and run once by the side's preview job
// under the run's project-data write lock; it takes no lock itself.
class KvGroovePreview
{
public:
    // Threshold of the final limiter, in dB.
    static constexpr float LimiterThresholdDecibels = 4.0f;

    // Binds to the side at the index of the registered project, its settings
    // and the project sample rate, without locking: the caller runs under the
    // write lock of the groove processing run.
    explicit KvGroovePreview(int side_index);
    // The side's groove (read) and preview buffer (replaced), the project
    // settings (lathe and debug settings are read), the project sample rate
    // and the side's label for the log.
    KvGroovePreview(const KV::Data::KvGrooveBuffer& groove, KV::Data::KvStereoBuffer& preview,
                    const KV::Data::KvProjectSettings& settings, double sample_rate, juce::String side_label);

    // Renders the preview. A stop request ends the velocity stage early (the
    // rest stays silent); the filters still run. Progress: 10 % at the start,
    // 70 % over the velocity stage, then 10, 5 and 5 % after the three filters.
    void run(KV::ThreadPool::KvJobControlObject& job_control);

    // ((sample rate × 1/√2) / 10) / peak velocity × 10^(dB / 20), or 0 at -100 dB and below:
    // from wall steps in mm per sample to full scale.
    static double computeVelocityFactor(double sample_rate, double peak_velocity, double input_sensitivity_db);

private:
    KvGroovePreview(KV::Data::KvSide& side, const KV::Data::KvProjectSettings& settings);

    // Sizes the preview to the audio part of the groove, silent; returns its sample count.
    int prepareBuffer();
    // The velocity factor of the lathe settings; a configuration error when it cannot scale.
    double velocityFactor();
    // Wall velocities of [begin, end) (sample 0 stays 0); false when stopped,
    // the rest then left silent.
    bool writeVelocity(KV::ThreadPool::KvJobControlObject& job_control, KvProgressShare& progress, double factor,
                       int begin, int end);

    const KV::Data::KvGrooveBuffer& m_groove;
    KV::Data::KvStereoBuffer& m_preview;
    const KV::Data::KvProjectSettings& m_settings;
    double m_sample_rate;
    juce::String m_side_label;
};
} // namespace KV::SignalProcessing
