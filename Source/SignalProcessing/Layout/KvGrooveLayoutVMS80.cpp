/*
 * Runs the shared layout steps on one side's groove buffer, with the VMS80 variant selecting the
 * lead-in and pitch weighting.
 */
#include "SignalProcessing/Layout/KvGrooveLayoutVMS80.h"

#include "Components/ProjectData/Sides/KvSide.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "SignalProcessing/Layout/KvGrooveLayoutSteps.h"

namespace KV::SignalProcessing
{
KvGrooveLayoutVMS80::KvGrooveLayoutVMS80(const KV::Data::KvProjectSettings& settings, KV::Data::KvSide& side)
    : m_side(side), m_groove_buffer(side.getGrooveBufferRef()), m_settings(settings)
{
}

void KvGrooveLayoutVMS80::run(KV::ThreadPool::KvJobControlObject& jobControl)
{
    // Built anew for each run, so program and sample rate are those current at its start.
    KvGrooveLayoutSteps steps(m_settings, m_groove_buffer, KvGrooveLayoutProgram::fromSide(m_side),
                              KvGrooveLayoutVariant::vms80(),
                              KV::Audio::KvSampleRateHandler::getSampleRate());
    // A cancel also returns normally, leaving the groove empty; a KvError passes through to the
    // caller.
    steps.run(jobControl);
}
} // namespace KV::SignalProcessing
