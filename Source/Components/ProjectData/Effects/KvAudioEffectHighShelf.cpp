/*
 * Sets the limits of a high-shelf record and converts its frequency, Q and gain into an IIR filter
 * processor.
 */
#include "Components/ProjectData/Effects/KvAudioEffectHighShelf.h"

#include <cereal/archives/json.hpp>
#include <cereal/types/polymorphic.hpp>

#include "SignalProcessing/Processors/KvAudioProcessorIIRFilter.h"

namespace KV::Data
{
KvAudioEffectHighShelf::KvAudioEffectHighShelf()
{
    Frequency.setRange(units::frequency::hertz_t(1000.0), units::frequency::hertz_t(20000.0), units::frequency::hertz_t(16000.0));
    FilterQ.setRange(units::dimensionless::scalar_t(0.2), units::dimensionless::scalar_t(0.7), units::dimensionless::scalar_t(0.5));
    AudioGain.setRange(units::KV::level::pseudo_dB_t(-12.0), units::KV::level::pseudo_dB_t(12.0), units::KV::level::pseudo_dB_t(-6.0));
}

std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> KvAudioEffectHighShelf::createAudioProcessor() const
{
    // The gain comes last and is turned from decibels into a linear factor: the default -6 dB
    // becomes 10^(-0.3), about 0.50, and the limits -12 and 12 dB become about 0.25 and 3.98.
    // Frequency and Q go over as plain numbers.
    return std::make_unique<SignalProcessing::KvAudioProcessorIIRFilter>(
        SignalProcessing::KvAudioProcessorIIRFilter::FilterType::HighShelf, static_cast<float>(Frequency.get().to<double>()),
        static_cast<float>(FilterQ.get().to<double>()), getShelfGainFactor(AudioGain));
}
} // namespace KV::Data

CEREAL_REGISTER_TYPE(KV::Data::KvAudioEffectHighShelf)
CEREAL_REGISTER_POLYMORPHIC_RELATION(KV::Data::KvAudioEffectBase, KV::Data::KvAudioEffectHighShelf)
