/*
 * Looks up the dispatcher anew for each change, so a reporter keeps no pointer that could outlast
 * the registered object.
 */
#include "Infrastructure/ConfigManagement/KvConfigItemChangeReporter.h"

#include "Infrastructure/ConfigManagement/KvIConfigItemChangeNotificationDispatcher.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Config
{
void KvConfigItemChangeReporter::configItemChanged(int number, KvConfigItemBase* item)
{
    InterfaceManager().getInterface<KvIConfigItemChangeNotificationDispatcher>()->configItemChanged(number, item);
}
} // namespace KV::Config
