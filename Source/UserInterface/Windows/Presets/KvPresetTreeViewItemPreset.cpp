/*
 * Links one preset to its row in the tree. It creates the row component, starts renaming on a
 * double click, stores the name the row hands back, and tells the tree view about selection
 * changes. Its drag description is what the user group later reads as the source index.
 */
#include "UserInterface/Windows/Presets/KvPresetTreeViewItemPreset.h"

#include "Components/Presets/KvIPresetHandler.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Windows/Presets/KvPresetDataLock.h"
#include "UserInterface/Windows/Presets/KvPresetTreeView.h"
#include "UserInterface/Windows/Presets/KvPresetTreeViewComponentPreset.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
KvPresetTreeViewItemPreset::KvPresetTreeViewItemPreset(KV::Preset::KvPreset::Ptr preset) : m_preset(std::move(preset))
{
}

juce::String KvPresetTreeViewItemPreset::getPresetTitle() const
{
    return juce::String::fromUTF8(m_preset->getName().c_str());
}

void KvPresetTreeViewItemPreset::setPresetTitle(const juce::String& title)
{
    using KV::ProjectHandling::AccessType;
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    // A failed lock attempt throws here, before setName, so the preset keeps its old name. The
    // handler is called after the change because it receives the preset object itself.
    tryProjectDataLockOrThrow(lock, AccessType::Read, KV_SOURCE_LOCATION);
    m_preset->setName(title.toStdString());
    const auto status = InterfaceManager().getInterface<KV::Preset::KvIPresetHandler>()->modifyPreset(
        m_preset, KV::Preset::ModifyType::Metadata);
    KV_ASSERT(status == KV::Preset::Result::Ok);
}

std::unique_ptr<juce::Component> KvPresetTreeViewItemPreset::createItemComponent()
{
    return std::make_unique<KvPresetTreeViewComponentPreset>(*this);
}

void KvPresetTreeViewItemPreset::itemDoubleClicked(const juce::MouseEvent&)
{
    if (m_preset->getPresetType() != KV::Preset::PresetType::User)
        return;
    if (auto* tree = dynamic_cast<KvPresetTreeView*>(getOwnerView()))
        if (auto* row = tree->findRowComponent(this))
            row->editPresetTitle();
}

void KvPresetTreeViewItemPreset::itemSelectionChanged(bool)
{
    // The highlight is painted from the item's selected state, so the row must be redrawn. Moving
    // the selection can notify twice, once for the item that loses it and once for the one that
    // gains it.
    repaintItem();
    if (auto* tree = dynamic_cast<KvPresetTreeView*>(getOwnerView()))
        tree->notifySelectionChanged();
}

juce::var KvPresetTreeViewItemPreset::getDragSourceDescription()
{
    // An empty description tells the framework that the item cannot be dragged, so factory presets
    // stay in place.
    if (m_preset->getPresetType() != KV::Preset::PresetType::User)
        return {};
    return juce::var(getIndexInParent());
}
} // namespace KV::UI
