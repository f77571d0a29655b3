/*
 * Lays out a side's groove by handing its tracks, effects and groove buffer to the shared layout
 * steps, with the variant given at construction.
 */
#include "SignalProcessing/Layout/KvGrooveLayoutLathe.h"

#include "Components/ProjectData/Sides/KvSide.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "SignalProcessing/Layout/KvGrooveLayoutSteps.h"

namespace KV::SignalProcessing
{
KvGrooveLayoutLathe::KvGrooveLayoutLathe(const KV::Data::KvProjectSettings& settings, KV::Data::KvSide& side,
                                         const KvGrooveLayoutVariant& variant)
    : m_side(side), m_groove_buffer(side.getGrooveBufferRef()), m_settings(settings), m_variant(variant)
{
}

void KvGrooveLayoutLathe::run(KV::ThreadPool::KvJobControlObject& jobControl)
{
    // Track audio that has left memory is read back here, before the first step runs and outside
    // the reach of a cancel.
    KvGrooveLayoutSteps steps(m_settings, m_groove_buffer, KvGrooveLayoutProgram::fromSide(m_side), m_variant,
                              KV::Audio::KvSampleRateHandler::getSampleRate());
    steps.run(jobControl);
}
} // namespace KV::SignalProcessing
