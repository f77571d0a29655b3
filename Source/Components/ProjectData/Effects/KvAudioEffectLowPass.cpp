/*
 * Sets the limits of a low-pass record and builds an IIR filter processor from its frequency and
 * slope.
 */
#include "Components/ProjectData/Effects/KvAudioEffectLowPass.h"

#include <cereal/archives/json.hpp>
#include <cereal/types/polymorphic.hpp>

#include "SignalProcessing/Processors/KvAudioProcessorIIRFilter.h"

namespace KV::Data
{
KvAudioEffectLowPass::KvAudioEffectLowPass()
{
    Frequency.setRange(units::frequency::hertz_t(1000.0), units::frequency::hertz_t(20000.0), units::frequency::hertz_t(16000.0));
    FilterSlope.setValuePool(getFilterSlopePool(), units::KV::level::pseudo_dB_t(12.0));
}

std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> KvAudioEffectLowPass::createAudioProcessor() const
{
    // A section count follows the frequency here, where the high shelf passes Q and gain: 24 dB
    // per octave gives 24 / 12 = 2.
    return std::make_unique<SignalProcessing::KvAudioProcessorIIRFilter>(
        SignalProcessing::KvAudioProcessorIIRFilter::FilterType::LowPass, static_cast<float>(Frequency.get().to<double>()),
        getFilterOrder(FilterSlope));
}
} // namespace KV::Data

// Cereal writes the registered name with a polymorphic pointer, so after renaming the class, data
// saved under the old name no longer loads.
CEREAL_REGISTER_TYPE(KV::Data::KvAudioEffectLowPass)
CEREAL_REGISTER_POLYMORPHIC_RELATION(KV::Data::KvAudioEffectBase, KV::Data::KvAudioEffectLowPass)
