#pragma once

#include <cstdint>
#include <memory>

#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "SignalProcessing/Processors/KvAudioProcessor.h"
#include "Utilities/KvUuid.h"

namespace KV::Data
{
// The stored description of one audio effect: whether it is on, the record's
// own identifier, and (in the kinds) its parameters. Each kind makes the
// processor that performs it.
class KvAudioEffectBase
{
public:
    using Ptr = std::shared_ptr<KvAudioEffectBase>;

    virtual ~KvAudioEffectBase() = default;

    // A new processor set up from the record's current values; never empty.
    // The record's own EffectEnabled is not looked at.
    virtual std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> createAudioProcessor() const = 0;

protected:
    KvAudioEffectBase() = default;
    KvAudioEffectBase(const KvAudioEffectBase&) = default;
    KvAudioEffectBase& operator=(const KvAudioEffectBase&) = default;

private:
    KV_DATA_BASE_CLASS_BEGIN(AudioEffectsBase);

public:
    KvProjectDataType<bool> EffectEnabled{ItemId::EffectEnabled, false};
    KvProjectDataType<KV::Util::KvUuid> EffectId{ItemId::EffectId};

private:
    KV_DATA_BASE_CLASS_END(AudioEffectsBase);
};

// Reports that a test-only effect kind was asked to serialise itself.
void reportEffectNotSerializable();
} // namespace KV::Data
