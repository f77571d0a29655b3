/*
 * Limits the elliptic filter's frequency to 20 to 300 Hz, starting at 200, and builds its
 * processor from that one value.
 */
#include "Components/ProjectData/Effects/KvAudioEffectElliptic.h"

#include <cereal/archives/json.hpp>
#include <cereal/types/polymorphic.hpp>

#include "SignalProcessing/Processors/KvAudioProcessorElliptic.h"

namespace KV::Data
{
KvAudioEffectElliptic::KvAudioEffectElliptic()
{
    Frequency.setRange(units::frequency::hertz_t(20.0), units::frequency::hertz_t(300.0), units::frequency::hertz_t(200.0));
}

std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> KvAudioEffectElliptic::createAudioProcessor() const
{
    return std::make_unique<SignalProcessing::KvAudioProcessorElliptic>(static_cast<float>(Frequency.get().to<double>()));
}
} // namespace KV::Data

// The relation to the base has to be stated because serialize does not go through cereal's
// base_class; the JSON archive header must be included before the registration.
CEREAL_REGISTER_TYPE(KV::Data::KvAudioEffectElliptic)
CEREAL_REGISTER_POLYMORPHIC_RELATION(KV::Data::KvAudioEffectBase, KV::Data::KvAudioEffectElliptic)
