#pragma once

#include "Infrastructure/Common/KvComponentBase.h"

namespace KV::Lifecycle
{
// Creates the audio controller and publishes it as KvIAudioController; the
// registry holds the only pointer to it until destroy().
class KvComponent_AudioController : public KvComponentBase
{
public:
    ~KvComponent_AudioController() override = default;

    void create() override;
    void destroy() override;
    KvComponentId getComponentId() const override { return KvComponentId::AudioController; }
};
} // namespace KV::Lifecycle
