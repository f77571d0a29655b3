/*
 * Sets the limits of a DC blocker record and turns its current values into an IIR filter
 * processor.
 */
#include "Components/ProjectData/Effects/KvAudioEffectDCBlocker.h"

#include <cereal/archives/json.hpp>
#include <cereal/types/polymorphic.hpp>

#include "SignalProcessing/Processors/KvAudioProcessorIIRFilter.h"

namespace KV::Data
{
KvAudioEffectDCBlocker::KvAudioEffectDCBlocker()
{
    Frequency.setRange(units::frequency::hertz_t(5.0), units::frequency::hertz_t(50.0), units::frequency::hertz_t(10.0));
    FilterSlope.setValuePool(getFilterSlopePool(), units::KV::level::pseudo_dB_t(12.0));
}

std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> KvAudioEffectDCBlocker::createAudioProcessor() const
{
    // The frequency goes over as a plain number of hertz and the slope as a section count: the
    // default 12 dB per octave gives 12 / 12 = 1, and 48 gives 4.
    return std::make_unique<SignalProcessing::KvAudioProcessorIIRFilter>(
        SignalProcessing::KvAudioProcessorIIRFilter::FilterType::DCBlocker2, static_cast<float>(Frequency.get().to<double>()),
        getFilterOrder(FilterSlope));
}
} // namespace KV::Data

CEREAL_REGISTER_TYPE(KV::Data::KvAudioEffectDCBlocker)
CEREAL_REGISTER_POLYMORPHIC_RELATION(KV::Data::KvAudioEffectBase, KV::Data::KvAudioEffectDCBlocker)
