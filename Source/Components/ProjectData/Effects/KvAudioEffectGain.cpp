/*
 * Describes a gain effect: the constructor sets its limits and switches it on, and
 * createAudioProcessor hands the current value to a gain processor.
 */
#include "Components/ProjectData/Effects/KvAudioEffectGain.h"

#include <cereal/archives/json.hpp>
#include <cereal/types/polymorphic.hpp>

#include "SignalProcessing/Processors/KvAudioProcessorGain.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"

namespace KV::Data
{
KvAudioEffectGain::KvAudioEffectGain()
{
    using units::KV::level::pseudo_dB_t;
    // The range comes from the configuration (a developer file may change it);
    // without a configuration the configuration's own defaults apply.
    if (const auto* range = KV::Config::findConfigItem<8>())
        AudioGain.setRange(range->getMinimum(), range->getMaximum(), range->getDefault());
    else
        AudioGain.setRange(pseudo_dB_t(-24.0), pseudo_dB_t(24.0), pseudo_dB_t(0.0));
    // The base initialises EffectEnabled to false, so it has to be set here. The inhibitor lives
    // to the end of the constructor and keeps this start value from being passed on as a change on
    // this thread.
    const KvProjectDataChangePropagationInhibitor inhibitor(InhibitionType::CurrentThread,
                                                            KvProjectDataChangePropagationInhibitor::StartAtOnce);
    EffectEnabled = true;
}

std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> KvAudioEffectGain::createAudioProcessor() const
{
    // Passed on in decibels, not as the linear factor that the high shelf uses.
    return std::make_unique<SignalProcessing::KvAudioProcessorGain>(static_cast<float>(AudioGain.get().to<double>()));
}
} // namespace KV::Data

// Needs the JSON archive header above it, as cereal binds the type to the archives it knows at
// this point.
CEREAL_REGISTER_TYPE(KV::Data::KvAudioEffectGain)
CEREAL_REGISTER_POLYMORPHIC_RELATION(KV::Data::KvAudioEffectBase, KV::Data::KvAudioEffectGain)
