/*
 * Builds the two top-level groups with the presets the handler holds at that moment. Later changes
 * do not reach these items, so a changed list needs a new root.
 */
#include "UserInterface/Windows/Presets/KvPresetTreeViewItemRoot.h"

#include "Components/Presets/KvIPresetHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Windows/Presets/KvPresetTreeViewItemGroup.h"

namespace KV::UI
{
KvPresetTreeViewItemRoot::KvPresetTreeViewItemRoot()
{
    using KV::Preset::PresetType;
    auto* handler = InterfaceManager().getInterface<KV::Preset::KvIPresetHandler>();
    // The last argument decides whether the group accepts drops.
    addSubItem(new KvPresetTreeViewItemGroup("Factory Presets", handler->getPresets(PresetType::Factory), false), -1);
    addSubItem(new KvPresetTreeViewItemGroup("User Presets", handler->getPresets(PresetType::User), true), -1);
}
} // namespace KV::UI
