/*
 * Reports a failed check for effect kinds that must not be serialised; their serialize templates
 * in the headers call it.
 */
#include "Components/ProjectData/Effects/KvAudioEffectBase.h"

#include "Utilities/KvAssertionControl.h"

namespace KV::Data
{
void reportEffectNotSerializable()
{
    KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION,
                                              "!\"This class is not meant to be serialized. For testing purposes only.\"");
}
} // namespace KV::Data
