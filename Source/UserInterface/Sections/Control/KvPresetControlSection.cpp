/*
 * Keeps a combo box of factory and user presets in step with the preset handler and with the
 * preset named in the project. A map from combo box item ids to presets is the link between the
 * two: it is rebuilt from the handler, the box is filled from it, and a choice is looked up in it.
 * The current preset id is kept apart from the shown entry, since it may name a preset that is not
 * listed. Selections made by code send no notification, so only a user's choice reaches the
 * applying path, which needs the project's write lock. Messages drive the rest, and a project read
 * that fails is remembered and tried again later.
 */
#include "UserInterface/Sections/Control/KvPresetControlSection.h"

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Logging/KvLog.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
using KV::Preset::PresetsChangedType;
using PresetChanges = Orlisk::Lib::Util::EnumFlags<PresetsChangedType>;

// A change set passes a reaction when it holds no flag outside the reaction's set.
bool onlyWithin(PresetChanges changes, std::uint32_t mask)
{
    // An empty set passes any mask. Set 1 passes the list and added masks, set 64 only the applied
    // mask, and the mixed set 65 passes none of the three.
    return (changes.value() & ~mask) == 0;
}

constexpr std::uint32_t list_changes_mask = 0x2f;
constexpr std::uint32_t applied_mask = 64;
constexpr std::uint32_t added_mask = 1;
} // namespace

KvPresetControlSection::KvPresetControlSection()
{
    InterfaceManager registry;
    m_command_handler = registry.getInterface<KvICommandHandler>();
    m_preset_handler = registry.getInterface<KV::Preset::KvIPresetHandler>();
    using KV::Messaging::KvMessageHandler;
    // The callbacks are bound to this object, so the destructor has to stop listening before the
    // members go away.
    KvMessageHandler::registerMessageCallback(this, &KvPresetControlSection::handleMessagePresetsChanged);
    KvMessageHandler::registerMessageCallback(this, &KvPresetControlSection::handleMessageProjectMetadataChanged);

    addAndMakeVisible(m_combo_box);
    m_combo_box.onChange = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { applySelectedPreset(); });

    using Id = KvCommandIdentifier;
    const std::array<std::tuple<KvDrawableButton*, int, Id>, 3> buttons{
        {{&m_layout_settings_button, 10, Id::ShowLayoutSettings},
         {&m_save_preset_button, 32, Id::PresetSave},
         {&m_edit_presets_button, 15, Id::PresetEdit}}};
    for (const auto& [button, drawable, command] : buttons)
    {
        addAndMakeVisible(*button);
        button->setDrawables(styleDrawable(drawable), 3);
        m_command_handler->setCommandToTrigger(button, command);
    }
    // Comes last, because filling the list needs the preset handler fetched above.
    updatePresets();
}

KvPresetControlSection::~KvPresetControlSection()
{
    stopListening();
}

void KvPresetControlSection::updatePresets()
{
    // Cleared without notification: the change callback follows only a user's choice.
    m_combo_box.clear(juce::dontSendNotification);
    m_item_ids_map.clear();
    using KV::Preset::PresetType;
    const auto factory = m_preset_handler->getPresets(PresetType::Factory);
    const auto user = m_preset_handler->getPresets(PresetType::User);
    const auto list = [this](const KV::Preset::KvPresetPtrVector& presets, int offset)
    {
        for (std::size_t i = 0; i < presets.size(); ++i)
        {
            // An item id is the offset plus the position, so with an offset of 100 the third
            // preset gets 102. An id of 0 means no selection in a juce::ComboBox and must not
            // occur, and the factory ids must end below the user offset, since emplace drops a
            // duplicate.
            m_item_ids_map.emplace(offset + static_cast<int>(i), presets[i]);
            if (presets[i]->isDefaultPreset())
                m_default_preset_id = presets[i]->getId();
        }
    };
    list(factory, m_factory_item_id_offset);
    list(user, m_user_item_id_offset);

    // This first selection settles m_current_preset_id while the box is still empty. fillComboBox
    // needs that id for the changed mark and selects the entry again once the items exist.
    if (m_current_preset_id.isNull())
    {
        if (m_default_preset_id.isNull())
            KV_ASSERT(!"No Preset to select not found. What should we do?");
        else
            setSelectedPreset(m_default_preset_id);
    }
    else
    {
        setSelectedPreset(m_current_preset_id);
    }
    fillComboBox();
}

void KvPresetControlSection::fillComboBox()
{
    m_combo_box.clear(juce::dontSendNotification);
    for (const auto& [item_id, preset] : m_item_ids_map)
    {
        juce::String text(preset->getName());
        if (preset->getId() == m_current_preset_id && preset->isModified())
            text << " *";
        // The user offset is the item id of the first user preset, so the separator divides the
        // two groups and is left out when there are no user presets.
        if (item_id == m_user_item_id_offset)
            m_combo_box.addSeparator();
        // A preset without a name stays in the map but gets no entry.
        if (text.isNotEmpty())
            m_combo_box.addItem(text, item_id);
    }
    setSelectedPreset(m_current_preset_id);
}

// Falls back to the default preset when the id is not listed, and to null when that is missing as
// well. Callers must therefore compare the returned preset's id with the one they asked for.
KV::Preset::KvPreset::Ptr KvPresetControlSection::getPresetById(PresetId preset_id)
{
    KV_ASSERT(m_item_ids_map.size() > 0);
    for (const auto& [item_id, preset] : m_item_ids_map)
        if (preset->getId() == preset_id)
            return preset;
    for (const auto& [item_id, preset] : m_item_ids_map)
        if (preset->getId() == m_default_preset_id)
            return preset;
    return {};
}

std::optional<int> KvPresetControlSection::findItemId(const KvPreset::Ptr& preset)
{
    // Compares the pointers and not the ids, so the preset has to come from the current map; a
    // null preset finds nothing.
    for (const auto& [item_id, listed] : m_item_ids_map)
        if (listed == preset)
            return item_id;
    return std::nullopt;
}

void KvPresetControlSection::setSelectedPreset(PresetId preset_id)
{
    const auto preset = getPresetById(preset_id);
    const auto item_id = findItemId(preset);
    // A null id is accepted with the fallback, which shows the default preset while
    // m_current_preset_id stays null. An unlisted id also gets the default back, but fails this
    // test and goes on to the next case.
    if (item_id && (preset->getId() == preset_id || preset_id.isNull()))
    {
        m_combo_box.setSelectedId(*item_id, juce::dontSendNotification);
        m_current_preset_id = preset_id;
        return;
    }
    if (!preset_id.isNull() && preset_id != m_default_preset_id)
    {
        // An id that names no listed preset (deleted, or from another machine)
        // shows no entry; showing the default's would apply it on the next choice.
        m_combo_box.setSelectedId(0, juce::dontSendNotification);
        m_current_preset_id = preset_id;
        return;
    }
    KV_ASSERT(!"false");
}

KV::Preset::PresetId KvPresetControlSection::getSelectedPresetId() const
{
    const int item_id = m_combo_box.getSelectedId();
    PresetId preset_id = PresetId::null();
    if (item_id != 0)
    {
        if (const auto found = m_item_ids_map.find(item_id); found != m_item_ids_map.end())
            preset_id = found->second->getId();
    }
    else
    {
        // With no entry shown, the default preset counts as the selected one.
        preset_id = m_default_preset_id;
    }
    KV_ASSERT(preset_id != PresetId::null());
    return preset_id;
}

void KvPresetControlSection::applySelectedPreset()
{
    const PresetId preset_id = getSelectedPresetId();
    // Choosing the preset that is already current takes no lock and changes nothing.
    if (preset_id.isNull() || preset_id == m_current_preset_id)
        return;
    using namespace KV::ProjectHandling;
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // A busy project applies nothing; the chosen entry stays shown.
    if (!lock.tryLock(AccessType::Write))
        return;
    m_preset_handler->applyPreset(preset_id);
    // Reached only after the preset was applied. If the lock was busy the old id remains, and the
    // next updatePresets puts the box back to it.
    m_current_preset_id = preset_id;
}

void KvPresetControlSection::handleMessagePresetsChanged(MessagePresetsChanged& message)
{
    // Delivered on its sender's thread (another thread's synchronous send, or
    // any send once the loop has ended): the list box is left alone then.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        KV_LOG(Warning, Preset, "PresetsChanged delivered outside the message thread; the preset list is not updated.");
        return;
    }
    // The project's preset could not be read while the project was busy (a
    // load holds it): entering DiscLayout afterwards always announces a change.
    if (m_project_preset_unread)
        readProjectPreset();
    const auto& payload = message.getPayload();
    const PresetChanges changes = payload.getChanges();
    if (onlyWithin(changes, list_changes_mask))
        updatePresets();
    // The list is rebuilt before selecting, because the id in the payload can only be found once
    // its preset is in the map.
    if (onlyWithin(changes, applied_mask))
    {
        updatePresets();
        setSelectedPreset(payload.getPresetId());
    }
    // A set holding just the added flag has already rebuilt the list in the first reaction, so
    // only the selection is left to do.
    if (onlyWithin(changes, added_mask))
        setSelectedPreset(payload.getPresetId());
}

void KvPresetControlSection::handleMessageProjectMetadataChanged(MessageProjectMetadataChanged&)
{
    readProjectPreset();
}

void KvPresetControlSection::readProjectPreset()
{
    using namespace KV::ProjectHandling;
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // Shared by both ways of getting access. It clears the unread flag and replaces the current
    // id; if the project names no preset, updatePresets selects the default in the box without
    // writing to the project.
    const auto read = [this](const KvProjectDataAccess& access)
    {
        m_project_preset_unread = false;
        m_current_preset_id = access.getProjectDataConst().getMetadataRefConst().m_project_preset_id.get();
        // Listed again, so that the changed mark follows the named preset.
        updatePresets();
    };
    // Under a lock this thread already holds, read without locking again.
    if (KvProjectDataLock::getThreadAccessType() != AccessType::Unknown)
    {
        read(KvProjectDataLock::getAccessWithoutLocking(AccessType::Read));
        return;
    }
    if (lock.tryLock(AccessType::Read))
        read(lock.getAccess());
    else
        m_project_preset_unread = true;
}

void KvPresetControlSection::paint(juce::Graphics&)
{
}

void KvPresetControlSection::resized()
{
    using L = KvLayout;
    const auto s = static_cast<int>(styleDimension(11));
    const float g = styleDimension(7);
    m_layout_settings_button.setSize(s, s);
    L::relative(this, m_layout_settings_button, L::CenterVertically | L::AlignLeftEdge, 0.0f, 0.0f);
    // The box takes what three square buttons and three gaps leave. If s were 30 and g 10, a width
    // of 400 would give 280: the box from 40 to 320, then buttons from 330 to 360 and from 370 to
    // 400.
    m_combo_box.setSize(static_cast<int>(static_cast<float>(getWidth()) - 3.0f * static_cast<float>(s) - 3.0f * g),
                        static_cast<int>(styleDimension(15)));
    L::relative(m_layout_settings_button, m_combo_box, L::AttachRight | L::CenterVertically, g, 0.0f);
    m_save_preset_button.setSize(s, s);
    L::relative(m_combo_box, m_save_preset_button, L::AttachRight | L::AlignTopEdge, g, 0.0f);
    L::relative(m_save_preset_button, m_edit_presets_button, L::AttachRight | L::EqualSize | L::AlignTopEdge, g, 0.0f);
}
} // namespace KV::UI
