/*
 * Builds an RIAA filter processor of the post type; the record has no parameters of its own, so
 * only the type is passed.
 */
#include "Components/ProjectData/Effects/KvAudioEffectRIAAPost.h"

#include <cereal/archives/json.hpp>
#include <cereal/types/polymorphic.hpp>

#include "SignalProcessing/Processors/KvAudioProcessorRIAAFilter.h"

namespace KV::Data
{
std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> KvAudioEffectRIAAPost::createAudioProcessor() const
{
    return std::make_unique<SignalProcessing::KvAudioProcessorRIAAFilter>(
        SignalProcessing::KvAudioProcessorRIAAFilter::FilterType::RIAAPost);
}
} // namespace KV::Data

// Registered with cereal although serialize only reports and writes nothing.
CEREAL_REGISTER_TYPE(KV::Data::KvAudioEffectRIAAPost)
CEREAL_REGISTER_POLYMORPHIC_RELATION(KV::Data::KvAudioEffectBase, KV::Data::KvAudioEffectRIAAPost)
