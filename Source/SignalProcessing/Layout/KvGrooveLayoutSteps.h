#pragma once

#include <string>
#include <vector>

#include "Infrastructure/Threading/KvStagePipeline.h"
#include "Utilities/KvTimeMeasurement.h"

#include "SignalProcessing/Layout/KvGrooveLayoutProgram.h"
#include "SignalProcessing/Layout/KvGrooveLayoutVariant.h"

namespace KV::Data
{
class KvGrooveBuffer;
class KvLayoutSettings;
class KvProjectSettings;
} // namespace KV::Data

namespace KV::ThreadPool
{
class KvJobControlObject;
}

namespace KV::SignalProcessing
{
// The steps every lathe layout takes, revolution by revolution: safety
// groove, lead-in, program with depth limiting and pitch control, markers,
// lead-out and lock-out groove. The lathe classes differ only in their
// variant. Settings that give no sensible groove (a region of no or negative
// length, a division by zero, an undefined capacity, a groove too long to
// count) end the run with a configuration error naming the setting, before
// anything is written out of place.
class KvGrooveLayoutSteps
{
public:
    KvGrooveLayoutSteps(const KV::Data::KvProjectSettings& settings, KV::Data::KvGrooveBuffer& groove,
                        KvGrooveLayoutProgram program, KvGrooveLayoutVariant variant, double sample_rate);

    // Lays out the groove, reporting progress 10, 40, 60, 80 and 100. A
    // cancel request, looked at least once per revolution of work, empties
    // the groove and returns. Throws KvError (layout overrun) when the
    // program does not fit on the record.
    void run(KV::ThreadPool::KvJobControlObject& job_control);

    // The lengths the layout gives its regions, in samples before rounding;
    // the settings check holds its bounds on the same figures.
    // One revolution at the sample rate (J is this, rounded).
    static double revolutionSamples(const KV::Data::KvLayoutSettings& layout, double sample_rate);
    // The lead-in, for a revolution of J samples.
    static double leadInSamples(const KV::Data::KvLayoutSettings& layout, KvGrooveLayoutVariant::LeadIn lead_in,
                                int revolution);
    // The lead-out spiral, from the radius where the program ends to the lock-out groove.
    static double leadOutSamples(const KV::Data::KvLayoutSettings& layout, double end_radius,
                                 int samples_per_revolution);

private:
    struct Regions
    {
        int revolution = 0;        // J, rounded
        int safety = 0;            // S
        int lead_in = 0;           // L
        int program = 0;           // N
        int fragment = 0;          // Q, fragment mode only
        bool fragment_mode = false;
    };

    Regions computeRegions() const;
    void createGroove(const Regions& regions);
    // The walls, then the stages that follow them.
    bool processAudioGroove(int audio_start, const std::vector<KV::Threading::KvStagePipeline::Stage>& following,
                            KV::Util::KvTimeMeasurement::Clock::time_point& finished);
    // Follows the walls; publishes how far depth and walls are final.
    bool processGrooveDepth(int safety, int lead_in, int program, int marker,
                            KV::Threading::KvStagePipeline::Link& walls, KV::Threading::KvStagePipeline::Link& output);
    // Follows the depth.
    bool processGrooveLayout(int safety, int lead_in, int program, int marker,
                             KV::Threading::KvStagePipeline::Link& depth);
    // Where the marker before the end of each track but the last begins.
    std::vector<int> markerStarts(int audio_start, int marker) const;
    void processLeadOut();
    void processFragmentEnd();

    bool isCancelled() const;
    void emptyGroove() const;
    void setUsedCapacity(double value) const;
    [[noreturn]] void raiseSettingsError(const std::string& reason) const;

    const KV::Data::KvProjectSettings& m_settings;
    KV::Data::KvGrooveBuffer& m_groove_buffer;
    KvGrooveLayoutProgram m_program;
    KvGrooveLayoutVariant m_variant;
    double m_sample_rate;
    int m_revolution = 0;
    int m_fragment_samples = 0;
    bool m_fragment_mode = false;
    KV::ThreadPool::KvJobControlObject* m_job_control = nullptr;
};
} // namespace KV::SignalProcessing
