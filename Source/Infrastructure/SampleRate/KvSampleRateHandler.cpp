/*
 * Checks a new project rate against the configured list, stores it and then announces it by
 * message. The message has no data, so receivers read the rate back from here.
 */
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"

#include <algorithm>
#include <cmath>

#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"

namespace KV::Audio
{
namespace
{
using KvMessageProjectSampleRateChanged =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectSampleRateChanged, KV::Messaging::KvMessageEmptyPayload>;
}

bool KvSampleRateHandler::isSupported(double sample_rate)
{
    // Without the configured list no rate is supported, so none can be set.
    const auto* supported = KV::Config::findConfigItem<11>();
    return supported != nullptr && supported->get().contains(sample_rate);
}

// 44100 gives 44 and 12500 gives 12; the unset rate -1.0 rounds to zero.
std::int32_t KvSampleRateHandler::getSamplesPerMillisecond() noexcept
{
    // The default rounding mode sends half-way values to the even neighbour.
    return std::max<std::int32_t>(0, static_cast<std::int32_t>(std::nearbyint(getSampleRate() / 1000.0)));
}

bool KvSampleRateHandler::setSampleRate(double sample_rate)
{
    if (!isSupported(sample_rate))
        return false;

    // Stored before posting, so a receiver of the message finds the new rate.
    m_sample_rate.store(sample_rate, std::memory_order_release);
    KV::Messaging::KvMessageHandler::postMessageAsync(new KvMessageProjectSampleRateChanged());
    return true;
}
} // namespace KV::Audio
