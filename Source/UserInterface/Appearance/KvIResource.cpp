/*
 * Turns run levels into calls of the derived service's own hooks; Running needs no work, and a
 * level without a case asserts.
 */
#include "UserInterface/Appearance/KvIResource.h"

#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
void KvIResource::setRunLevel(RunLevel level)
{
    switch (level)
    {
    case RunLevel::Initializing:
        initialise();
        break;
    case RunLevel::Running:
        break;
    case RunLevel::Shutdown:
        deinitialise();
        break;
    default:
        KV_ASSERT(!"case not handled.");
        break;
    }
}
} // namespace KV::UI
