/*
 * Runs the same layout steps on a side's groove buffer, with the variant fixed to pitch18.
 */
#include "SignalProcessing/Layout/KvGrooveLayoutPitch18.h"

#include "Components/ProjectData/Sides/KvSide.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "SignalProcessing/Layout/KvGrooveLayoutSteps.h"

namespace KV::SignalProcessing
{
KvGrooveLayoutPitch18::KvGrooveLayoutPitch18(const KV::Data::KvProjectSettings& settings, KV::Data::KvSide& side)
    : m_side(side), m_groove_buffer(side.getGrooveBufferRef()), m_settings(settings)
{
}

void KvGrooveLayoutPitch18::run(KV::ThreadPool::KvJobControlObject& jobControl)
{
    // The sample rate is read anew for each run and sets the turn length: 48000 Hz at 1.8 s per
    // revolution gives 86400 samples.
    KvGrooveLayoutSteps steps(m_settings, m_groove_buffer, KvGrooveLayoutProgram::fromSide(m_side),
                              KvGrooveLayoutVariant::pitch18(),
                              KV::Audio::KvSampleRateHandler::getSampleRate());
    steps.run(jobControl);
}
} // namespace KV::SignalProcessing
