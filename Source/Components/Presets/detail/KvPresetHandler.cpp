/*
 * Keeps the list of presets, their files and the current project in step. A user action looks up
 * or changes an item in m_preset_item_container, has m_preset_file_handler write or delete its
 * file where needed, and ends with an asynchronous PresetsChanged message. KvPresetCache holds the
 * settings snapshot and the default id; where this code renews either, it does so before calling
 * updatePresetFlags, so the flags follow the new values. Project data notifications and entry into
 * the DiscLayout state trigger that renewal. Applying a preset or choosing the default needs the
 * write lock to be held by the caller.
 */
#include "Components/Presets/detail/KvPresetHandler.h"

#include "Components/Presets/detail/KvPresetCache.h"
#include "Components/Presets/detail/KvPresetHandlerEH.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Metadata/KvProjectMetadata.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadPresetChanged.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/KvUtf8Text.h"

namespace KV::Preset
{
namespace
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using SafetyCheck = KvPresetItemContainer::SafetyCheck;
using ChangeOptions = Orlisk::Typewrapper::ChangeOptions;
using ChangeSource = Orlisk::Typewrapper::ChangeSource;

using PresetsChangedMessage =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::PresetsChanged, KV::Messaging::KvMessagePayloadPresetChanged>;
using ProjectMetadataChangedMessage =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectMetadataChanged, KV::Messaging::KvMessageEmptyPayload>;

// Used in preconditions of methods that reach project data through getAccessWithoutLocking. That
// call takes no lock, so the caller must already hold the write lock.
bool holdsWriteLock()
{
    return KvProjectDataLock::isAccessAllowed(AccessType::Write);
}

// The result can be empty once the handler has released the instance, so callers test it before
// use. The returned copy keeps the instance alive while they work with it.
KvPresetCache::Ptr cache()
{
    return KvPresetCache::getInstance();
}
} // namespace

KvPresetHandler::KvPresetHandler()
{
    // Without this configuration item the limit keeps the value the member was initialised with.
    if (const auto* item = KV::Config::findConfigItem<6>())
        m_max_user_presets = item->get();
    // The cache has to exist before the registration: a notification may arrive as soon as the
    // handler is registered, and projectDataItemChanged drops it when there is no cache.
    KvPresetCache::createInstance();
    registerForNotifications();
}

KvPresetHandler::~KvPresetHandler()
{
    // The reverse of the constructor's order: notifications are ended first, then the cache they
    // use is released.
    unregisterFromNotifications();
    KvPresetCache::resetInstance();
}

// Presets are read once the application reaches Initializing; the other run levels have no effect
// here.
void KvPresetHandler::setRunLevel(RunLevel level)
{
    if (level == RunLevel::Initializing)
        loadPresets();
}

void KvPresetHandler::postPresetsChanged(PresetsChangedType change, const PresetId& id)
{
    // Takes and clears the parked flags in one atomic step, so a flag added by another thread
    // meanwhile goes out either with this message or with a later one, and not twice. For example,
    // applyDefaultPreset parks PresetMetadataModified, and the message from applyPreset then
    // carries PresetApplied and PresetMetadataModified together. The id belongs to the change
    // passed in, not to the parked ones.
    const auto pending = m_pending_changes.exchange(0);
    const ChangeFlags flags = ChangeFlags(pending) | ChangeFlags(change);
    KV::Messaging::KvMessageHandler::postMessageAsync(new PresetsChangedMessage(flags, id));
}

void KvPresetHandler::loadPresets()
{
    loadPresets(PresetType::Factory);
    KV_ASSERT(m_preset_item_container.size() > 0);
    loadPresets(PresetType::User);
    // Run once after both types are in the container, so a single pass covers factory and user
    // presets alike.
    m_preset_item_container.updatePresetFlags();
    logPresets(PresetType::Factory);
    logPresets(PresetType::User);
}

void KvPresetHandler::loadPresets(PresetType preset_type)
{
    // Items are gathered in a local list first, so the limit below can be checked before any of
    // them enters the container.
    std::vector<KvPresetItem::Ptr> items;
    const FileStatus status = m_preset_file_handler.loadPresets(preset_type, items);

    if (preset_type == PresetType::Factory && items.empty())
        KvPresetHandlerEH::reportError(Result::NoFactoryPresetsFound, KV_SOURCE_LOCATION, {});
    // The limit is inclusive, and going over it drops all user presets, not just the surplus. With
    // a limit of 50, 50 files are accepted, while 51 leave the container without any user preset.
    if (preset_type == PresetType::User && static_cast<int>(items.size()) > m_max_user_presets)
    {
        // Start-up goes on without the user presets: the user can still
        // start the application and clear the folder.
        KvPresetHandlerEH::registerError(Result::MaxPresetLimitReached, KV_SOURCE_LOCATION, {});
        return;
    }

    // A rejection by the container does not show in the file status, so it is remembered here and
    // leads to the same load error at the end.
    bool item_failed = false;
    if (status == FileStatus::Ok || status == FileStatus::PartlyFailed)
    {
        for (const auto& item : items)
        {
            // Both values are read before the item is added, because the container may change them
            // on this very object. persistLoadRepairs compares them with the values afterwards.
            const PresetId loaded_id = item->getPresetPtr()->getId();
            const int loaded_position = item->getPresetPtr()->getPositionIndex();
            if (addPresetItem(item) != Result::Ok)
            {
                KV_LOG(Error, Preset, "Adding preset at loading failed :" << item->getPresetPtr()->getLogText());
                item_failed = true;
                continue;
            }
            // Factory presets have no file to write back to, so a change the container makes to
            // them lasts for this run and is made again at the next load.
            if (preset_type == PresetType::User)
                persistLoadRepairs(item, loaded_id, loaded_position);
        }
    }
    if (status == FileStatus::PartlyFailed || status == FileStatus::Failed || item_failed)
        KvPresetHandlerEH::reportError(Result::FileLoadPresetFailed, KV_SOURCE_LOCATION, {});
}

// A user preset whose id or position the container had to change is written
// back at once, so the repair holds after the next start too. A new id means
// a new file name; the old file goes.
void KvPresetHandler::persistLoadRepairs(const KvPresetItem::Ptr& item, const PresetId& loaded_id,
                                         int loaded_position)
{
    const auto preset = item->getPresetPtr();
    // An untouched preset is not written, so an ordinary start leaves the user's files as they
    // are.
    if (preset->getId() == loaded_id && preset->getPositionIndex() == loaded_position)
        return;
    // The old path has to be taken before the file name is cleared below, or the file to remove
    // could no longer be found.
    const juce::File old_file(KV::Util::KvUtf8Text::toText(item->getFilename()));
    // Clearing the name keeps the save from reusing the old file. When just the position changed,
    // the name stays and the same file is written again.
    if (preset->getId() != loaded_id)
        item->setFilename({});
    if (m_preset_file_handler.savePreset(item) != FileStatus::Ok)
    {
        KV_LOG(Error, Preset, "Repaired preset could not be written: " << preset->getLogText());
        return;
    }
    // The old file is removed after the new one has been written. If that save fails, the method
    // has already returned and the preset is still on disk under its old name.
    if (preset->getId() != loaded_id)
        old_file.deleteFile();
}

void KvPresetHandler::logPresets(PresetType preset_type)
{
    bool changed = false;
    // Asks the container directly and ignores the changed flag. The handler's own getPresets calls
    // this method when the list has changed, so going through it could lead back here.
    const auto presets = m_preset_item_container.getPresets(preset_type, changed);
    KV_LOG(Debug, Preset, "Presets of type " << KV::Enum::name(preset_type));
    for (const auto& preset : presets)
        KV_LOG(Debug, Preset, "   " << preset->getLogText());
}

// Changes the list in memory only. Saving is a separate step, because an item that was just loaded
// already has its file.
Result KvPresetHandler::addPresetItem(KvPresetItem::Ptr preset_item_to_add)
{
    KV_PRECONDITION(preset_item_to_add.operator bool());
    const Result result = m_preset_item_container.addPresetItem(preset_item_to_add);
    KvPresetHandlerEH::reportErrorIfFailed(result, KV_SOURCE_LOCATION, preset_item_to_add);
    return result;
}

// Reports a failure and also returns it, so the caller can pass it on.
Result KvPresetHandler::savePresetToDisk(KvPresetItem::Ptr preset_item_ptr)
{
    KV_PRECONDITION(preset_item_ptr.operator bool());
    return reportFileStatus(m_preset_file_handler.savePreset(preset_item_ptr), Result::FileSavePresetFailed,
                            KV_SOURCE_LOCATION, preset_item_ptr);
}

Result KvPresetHandler::deletePresetFromDisk(KvPresetItem::Ptr preset_item_ptr)
{
    KV_PRECONDITION(preset_item_ptr.operator bool());
    return reportFileStatus(m_preset_file_handler.deletePreset(preset_item_ptr), Result::FileDeletePresetFailed,
                            KV_SOURCE_LOCATION, preset_item_ptr);
}

// Only Failed becomes an error. PartlyFailed comes from loading a folder and not from saving or
// deleting one item. The location is a parameter so that the report names the calling method and
// not this helper.
Result KvPresetHandler::reportFileStatus(FileStatus status, Result failure, const KvSourceLocationInfo& location,
                                         const KvPresetItem::Ptr& item)
{
    const Result result = status == FileStatus::Failed ? failure : Result::Ok;
    KvPresetHandlerEH::reportErrorIfFailed(result, location, item);
    return result;
}

void KvPresetHandler::checkUserPresetLimit(PresetType preset_type) const
{
    if (preset_type != PresetType::User)
        return;
    // Called before a preset is added, hence the test for equality as well: with a limit of 50 and
    // 50 user presets present, one more would go over it. The check while loading uses a plain
    // greater-than, because there the items are already counted.
    if (static_cast<int>(m_preset_item_container.count(PresetType::User)) >= m_max_user_presets)
        KvPresetHandlerEH::reportError(Result::MaxPresetLimitReached, KV_SOURCE_LOCATION, {});
}

Result KvPresetHandler::addPreset(PresetType preset_type, std::string preset_name, KvPreset::Ptr& new_preset_ptr)
{
    KV_PRECONDITION(preset_type == PresetType::Factory || preset_type == PresetType::User);
    KV_PRECONDITION(preset_name.size() > 0);
    // If execution goes on past the precondition, an empty name adds nothing and leaves
    // new_preset_ptr as it was, although the result is Ok.
    if (preset_name.empty())
        return Result::Ok;
    checkUserPresetLimit(preset_type);
    // Remembered for the postcondition, which expects exactly one item more at the end.
    const std::size_t current_container_size = m_preset_item_container.size();

    auto item = std::make_shared<KvPresetItem>(std::move(preset_name));
    // The type has to be set before the item is added and saved, as the file handler decides by it
    // whether the preset may be written.
    item->getPresetPtr()->setFactoryPreset(preset_type == PresetType::Factory);
    Result result = addPresetItem(item);
    result = savePresetToDisk(item);

    // The caller receives a copy, not the object in the container. Edits to that copy reach the
    // list and the file only through modifyPreset.
    new_preset_ptr = item->getPresetPtr()->clone(CloneType::Copy);
    postPresetsChanged(PresetsChangedType::PresetAdded, new_preset_ptr->getId());

    KvPresetHandlerEH::reportErrorIfFailed(result, KV_SOURCE_LOCATION, item);
    KV_POSTCONDITION(m_preset_item_container.size() == current_container_size + 1);
    KV_POSTCONDITION(new_preset_ptr->isValid());
    return Result::Ok;
}

Result KvPresetHandler::duplicatePreset(KvPreset::Ptr preset_to_duplicate_ptr, KvPreset::Ptr& duplicated_preset_ptr)
{
    KV_PRECONDITION(preset_to_duplicate_ptr.operator bool());
    if (!preset_to_duplicate_ptr)
        return Result::Ok;
    KV_PRECONDITION(preset_to_duplicate_ptr->isValid());
    // The output pointer must come in empty, because afterwards it is what tells whether a
    // duplicate was made: an unknown id leaves it empty while the result is still Ok.
    KV_PRECONDITION(!duplicated_preset_ptr.operator bool());

    const auto item = m_preset_item_container.getPresetItem(preset_to_duplicate_ptr->getId(), SafetyCheck::Enabled);
    if (item)
    {
        checkUserPresetLimit(PresetType::User);
        const std::size_t current_container_size = m_preset_item_container.size();
        // The stored item is cloned, so the content comes from the list and not from the caller's
        // object, which may be out of date.
        const auto new_item = item->clone(CloneType::Duplicate);
        // The name is the one part taken from the caller's object. "A" becomes "A Copy", and
        // duplicating that gives "A Copy Copy"; no check for an existing name is made here.
        new_item->getPresetPtr()->setName(preset_to_duplicate_ptr->getName() + " Copy");
        addPresetItem(new_item);
        savePresetToDisk(new_item);
        duplicated_preset_ptr = new_item->getPresetPtr()->clone(CloneType::Copy);
        postPresetsChanged(PresetsChangedType::PresetDuplicated, duplicated_preset_ptr->getId());
        KV_POSTCONDITION(m_preset_item_container.size() == current_container_size + 1);
    }
    KvPresetHandlerEH::reportErrorIfFailed(Result::Ok, KV_SOURCE_LOCATION, item);
    if (duplicated_preset_ptr)
        KV_POSTCONDITION(duplicated_preset_ptr->isValid());
    return Result::Ok;
}

Result KvPresetHandler::deletePreset(KvPreset::Ptr preset_ptr)
{
    KV_PRECONDITION(preset_ptr.operator bool());
    if (!preset_ptr)
        return Result::Ok;
    KV_PRECONDITION(preset_ptr->isValid());

    const std::size_t current_container_size = m_preset_item_container.size();
    // This shared pointer keeps the item alive after the container has dropped it, so it can still
    // be named in the report at the end.
    const auto item = m_preset_item_container.getPresetItem(preset_ptr->getId(), SafetyCheck::Enabled);
    Result result = Result::Ok;
    if (item)
    {
        // The file is dealt with before the list entry, while the item that leads to its path is
        // still in the container.
        deletePresetFromDisk(item);
        result = m_preset_item_container.removePresetItem(preset_ptr->getId());
        // The message goes out only when the container really removed the item, so receivers are
        // not told of a deletion that did not happen.
        if (result == Result::Ok)
        {
            postPresetsChanged(PresetsChangedType::PresetDeleted, preset_ptr->getId());
            KV_POSTCONDITION(m_preset_item_container.size() == current_container_size - 1);
        }
    }
    KvPresetHandlerEH::reportErrorIfFailed(result, KV_SOURCE_LOCATION, item);
    return result;
}

Result KvPresetHandler::modifyPreset(KvPreset::Ptr preset_ptr, ModifyType modify_type)
{
    // The caller must hold at least read access, since the Settings mode takes over the current
    // settings during the call.
    KV_PRECONDITION(KvProjectDataLock::isAccessAllowed(AccessType::Read));
    KV_PRECONDITION(preset_ptr.operator bool());
    if (!preset_ptr)
        return Result::Ok;
    KV_PRECONDITION(preset_ptr->isValid());

    const auto item = m_preset_item_container.getPresetItem(preset_ptr->getId(), SafetyCheck::Enabled);
    Result result = Result::Ok;
    if (item && !preset_ptr->isValid())
        result = Result::InvalidPreset;
    else if (item)
    {
        // Only the descriptor's text is taken from the caller's object: its
        // id, type and position may be stale copies.
        m_preset_item_container.updatePresetItem(
            preset_ptr->getId(),
            [&preset_ptr, modify_type](KvPresetItem& stored)
            {
                // In this mode the caller's object supplies nothing but the id. The stored item
                // takes the current settings, and its name and description stay as they are.
                if (modify_type == ModifyType::Settings)
                {
                    stored.takeCurrentSettings();
                    return;
                }
                if (modify_type == ModifyType::Metadata || static_cast<std::int32_t>(modify_type) == 2)
                {
                    stored.getPresetPtr()->setName(preset_ptr->getName());
                    stored.getPresetPtr()->setDescription(preset_ptr->getDescription());
                }
            });
        // Saved after the container's update, so the file receives the new content. The item found
        // above is the one handed to the serializer.
        result = savePresetToDisk(item);
        // The same flag and a null id are posted for either kind of change, so a receiver cannot
        // tell from the message which preset was modified.
        postPresetsChanged(PresetsChangedType::PresetMetadataModified, PresetId::null());
    }
    KvPresetHandlerEH::reportErrorIfFailed(result, KV_SOURCE_LOCATION, item);
    KV_POSTCONDITION(preset_ptr->isValid());
    return result;
}

Result KvPresetHandler::setDefaultPreset(KvPreset::Ptr preset_ptr)
{
    KV_PRECONDITION(holdsWriteLock());
    KV_PRECONDITION(preset_ptr.operator bool());
    if (!preset_ptr)
        return Result::Ok;
    KV_PRECONDITION(preset_ptr->isValid());

    const PresetId id = preset_ptr->getId();
    const auto access = KvProjectDataLock::getAccessWithoutLocking(AccessType::Write);
    // Setting the value sends a notification, to which projectDataItemChanged responds by renewing
    // the cached default id and the flags.
    access.getApplicationSettings().m_general_settings.m_project_preset_id.set(id, ChangeOptions::SendNotification,
                                                                                ChangeSource::Setter);
    // The cache is also set directly, so the flags computed next are based on the new id without
    // depending on that notification.
    if (const auto preset_cache = cache())
        preset_cache->setDefaultPresetId(id);
    m_preset_item_container.updatePresetFlags();
    // The caller's object may be a copy that the container's update does not reach, so its flag is
    // set by hand. The postcondition below reads this object.
    preset_ptr->setIsDefaultPreset(true);

    InterfaceManager registry;
    // Without a registered project handler the file is not written here, and the new default is
    // held in memory only.
    if (registry.hasInterface<KV::ProjectHandling::KvIProjectHandler>())
        registry.getInterface<KV::ProjectHandling::KvIProjectHandler>()->writeApplicationSettingsFile();

    postPresetsChanged(PresetsChangedType::DefaultPresetChanged, id);
    KV_POSTCONDITION(preset_ptr->isDefaultPreset());
    return Result::Ok;
}

// Moving one preset can change the position of others, so the container returns the affected items
// in changed_items. Each is saved, because the position is kept in the preset's file and would
// otherwise be lost at the next start.
Result KvPresetHandler::changePosition(const PresetId& preset_id, PositionChangeDirection direction, int steps)
{
    std::vector<KvPresetItem::Ptr> changed_items;
    const Result result = m_preset_item_container.changePosition(preset_id, direction, steps, changed_items);
    if (result == Result::Ok)
    {
        for (const auto& changed : changed_items)
            savePresetToDisk(changed);
        postPresetsChanged(PresetsChangedType::Filter_OrderOrCountChanged, PresetId::null());
    }
    // The id may be unknown, which is one of the failures reported here, so the lookup runs with
    // the check disabled.
    KvPresetHandlerEH::reportErrorIfFailed(result, KV_SOURCE_LOCATION,
                                           m_preset_item_container.getPresetItem(preset_id, SafetyCheck::Disabled));
    return result;
}

KvPresetPtrVector KvPresetHandler::getPresets(PresetType preset_type)
{
    bool changed = false;
    auto presets = m_preset_item_container.getPresets(preset_type, changed);
    // The list is logged only when the container says it has changed, so repeated queries do not
    // fill the log.
    if (changed)
        logPresets(PresetType::Both);
    return presets;
}

Result KvPresetHandler::applyPreset(const PresetId& preset_id)
{
    // The short form applies the settings without notifications; applyDefaultPreset asks for them
    // explicitly.
    return applyPreset(preset_id, KV::Data::SendNotification::No);
}

Result KvPresetHandler::applyPreset(const PresetId& preset_id, KV::Data::SendNotification send)
{
    KV_PRECONDITION(holdsWriteLock());
    const auto item = m_preset_item_container.getPresetItem(preset_id, SafetyCheck::Enabled);
    // Starts as the failure, so an unknown id skips the block and is reported as PresetNotFound
    // with nothing applied.
    Result result = Result::PresetNotFound;
    if (item)
    {
        KV_PRECONDITION(item->getPresetPtr()->isValid());
        item->applyPresetSettings(send);
        // Comes after the settings have been applied, because which presets match the project may
        // be different now.
        m_preset_item_container.updatePresetFlags();
        KV_LOG(Debug, Preset, "preset applied : " << item->getPresetPtr()->getLogText());
        updateProjectMetaData(item);
        // Posted last, when settings, flags and metadata are all in place, so a receiver finds the
        // finished state.
        postPresetsChanged(PresetsChangedType::PresetApplied, preset_id);
        result = Result::Ok;
    }
    KvPresetHandlerEH::reportErrorIfFailed(result, KV_SOURCE_LOCATION, item);
    return result;
}

void KvPresetHandler::updateProjectMetaData(KvPresetItem::Ptr preset_item_ptr) const
{
    const auto preset = preset_item_ptr->getPresetPtr();
    KV_PRECONDITION(preset->isValid());
    const auto access = KvProjectDataLock::getAccessWithoutLocking(AccessType::Write);
    auto& metadata = access.getProjectData().getMetadataRef();
    // Must be worked out before the two values are set below, as afterwards they would always
    // equal the preset's. Applying the preset already named in the metadata gives false, and no
    // metadata message is posted.
    const bool renamed = metadata.m_project_preset_title.get() != preset->getName() ||
                         metadata.m_project_preset_id.get() != preset->getId();
    // The PresetApplied message tells the user interface; no client is told.
    KV::Data::KvProjectDataChangePropagationInhibitor inhibitor(
        KV::Data::InhibitionType::CurrentThread, KV::Data::KvProjectDataChangePropagationInhibitor::StartAtOnce);
    metadata.m_project_preset_title.set(preset->getName(), ChangeOptions::SendNotification, ChangeSource::Assignment);
    metadata.m_project_preset_id.set(preset->getId(), ChangeOptions::SendNotification, ChangeSource::Assignment);
    // Another preset named is a change of the project like any other, also
    // when its settings are the project's already and nothing else changed.
    if (renamed)
        KV::Messaging::KvMessageHandler::postMessageAsync(new ProjectMetadataChangedMessage());
}

// Applies the preset named by the cached default id. If no such preset exists, for example because
// it was deleted, the first factory preset becomes the new default and is applied instead.
Result KvPresetHandler::applyDefaultPreset()
{
    KV_PRECONDITION(holdsWriteLock());
    const auto preset_cache = cache();
    PresetId id = preset_cache ? preset_cache->getDefaultPresetId() : PresetId::null();
    // A missing default is an expected case here and is handled by the fallback, so the lookup
    // runs with the check disabled.
    if (!m_preset_item_container.getPresetItem(id, SafetyCheck::Disabled))
    {
        bool changed = false;
        const auto factory = m_preset_item_container.getPresets(PresetType::Factory, changed);
        // Without factory presets the id stays unknown, and applyPreset below returns
        // PresetNotFound.
        if (!factory.empty())
        {
            id = factory.front()->getId();
            if (preset_cache)
                preset_cache->setDefaultPresetId(id);
            setDefaultPreset(factory.front());
            // Parked instead of posted, so it travels with the next message, normally the one
            // applyPreset sends just below. If applying fails, the flag waits for a later message.
            m_pending_changes.fetch_or(static_cast<std::uint32_t>(PresetsChangedType::PresetMetadataModified));
        }
    }
    const Result result = applyPreset(id, KV::Data::SendNotification::Yes);
    KvPresetHandlerEH::reportErrorIfFailed(result, KV_SOURCE_LOCATION,
                                           m_preset_item_container.getPresetItem(id, SafetyCheck::Enabled));
    return result;
}

void KvPresetHandler::projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification)
{
    if (!notification || notification->getDomain() != KV::Data::KvNotificationDomain::ProjectData)
        return;
    const auto preset_cache = cache();
    if (!preset_cache)
        return;
    // Told on the thread that made the change. The project's records change
    // under the write lock; a thread without a lock changed a copy of its
    // own (a dialog's, a preset's), and the project's settings may be
    // written elsewhere meanwhile. The cache is renewed at every DiscLayout entry.
    if (!KvProjectDataLock::isAccessAllowed(AccessType::Read))
        return;
    const auto access = KvProjectDataLock::getAccessWithoutLocking(AccessType::Read);
    // Handled before the settings are compared, because a change of the default id alone leaves
    // the settings hash equal and the method returns there.
    if (notification->containsItem(KV::Data::ItemId::ProjectPresetId))
    {
        preset_cache->setDefaultPresetId(
            access.getApplicationSettingsConst().m_general_settings.m_project_preset_id.get());
        m_preset_item_container.updatePresetFlags();
    }
    const auto& settings = access.getProjectSettingsConst();
    // The registration covers every item of the domain, so many notifications do not concern the
    // settings. Equal hashes end the work here, without a new snapshot or a message.
    if (settings.getHash() == preset_cache->getSettingsHash())
        return;
    // The snapshot is replaced before the flags are recomputed; the other way round they would
    // describe the previous settings.
    preset_cache->setSettings(settings);
    m_preset_item_container.updatePresetFlags();
    postPresetsChanged(PresetsChangedType::PresetMetadataModified, PresetId::null());
}

KV::Data::KvNotificationProfile::EntryList KvPresetHandler::getNotificationRegistrations()
{
    auto entry = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
    entry->domain = KV::Data::KvNotificationDomain::ProjectData;
    // One entry covers all items of the domain. The selection is made in projectDataItemChanged,
    // by item id and by settings hash.
    entry->enable_all_ids = true;
    return {entry};
}

void KvPresetHandler::StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr)
{
    if (state != StateMachineClient::StateId::DiscLayout)
        return;
    // Constructed without locking, so the lock can be tried below instead of waited for.
    KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // If the lock is not free, the state change is not held up: the cache keeps its earlier
    // snapshot, and the flags and the message still follow.
    if (lock.tryLock(AccessType::Read))
    {
        if (const auto preset_cache = cache())
            preset_cache->setSettings(lock.getAccess().getProjectSettingsConst());
        // Released before the flags are updated and the message is posted, as neither step uses
        // the access to the project data.
        lock.unlock(AccessType::Read);
    }
    m_preset_item_container.updatePresetFlags();
    postPresetsChanged(PresetsChangedType::PresetMetadataModified, PresetId::null());
}

// Leaving a state needs no work: cache and flags stay as they are until the next notification or
// entry into DiscLayout.
void KvPresetHandler::StateExit(StateMachineClient::StateId, StateMachineClient::EventPtr) {}
} // namespace KV::Preset
