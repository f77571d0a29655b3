/*
 * Builds an RIAA filter processor of the pre type, the counterpart of the post record; no value of
 * the record is read.
 */
#include "Components/ProjectData/Effects/KvAudioEffectRIAAPre.h"

#include <cereal/archives/json.hpp>
#include <cereal/types/polymorphic.hpp>

#include "SignalProcessing/Processors/KvAudioProcessorRIAAFilter.h"

namespace KV::Data
{
std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> KvAudioEffectRIAAPre::createAudioProcessor() const
{
    return std::make_unique<SignalProcessing::KvAudioProcessorRIAAFilter>(
        SignalProcessing::KvAudioProcessorRIAAFilter::FilterType::RIAAPre);
}
} // namespace KV::Data

// The relation is registered by hand, as for the other effect kinds.
CEREAL_REGISTER_TYPE(KV::Data::KvAudioEffectRIAAPre)
CEREAL_REGISTER_POLYMORPHIC_RELATION(KV::Data::KvAudioEffectBase, KV::Data::KvAudioEffectRIAAPre)
