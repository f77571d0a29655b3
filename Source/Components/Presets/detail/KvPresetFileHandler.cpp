/*
 * Moves presets between storage and KvPresetItem objects and leaves the document format to
 * KvPresetSerializer. Loading takes one of two paths: factory documents come out of BinaryData,
 * user presets come from the files listed in a folder. Both paths append what they could read to
 * the caller's vector and count loaded and failed items. Saving, deleting and the existence check
 * act on the file of one item. These operations take m_mutex themselves, while the private loaders
 * run with it already held by loadPresets.
 */
#include "Components/Presets/detail/KvPresetFileHandler.h"

#include "Components/Presets/detail/KvPresetSerializer.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "KvBinaryData.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/KvFile.h"
#include "Utilities/KvUtf8Text.h"

namespace KV::Preset
{
namespace
{
// The resource names of the factory presets, in load order.
constexpr const char* FactoryPresetResources[] = {
    "VMS80_LP_DIN_json", "VMS80_LP_LongCut_DIN_json", "VMS80_LP_Manual_Pitch_DIN_json", "VMS80_Single_DIN_json",
    "VMS80_LP_NAB_json", "VMS80_LP_LongCut_NAB_json", "VMS80_LP_Manual_Pitch_NAB_json", "VMS80_Single_NAB_json"};

// Gives an empty string for a null item or an item without a preset, so a log line can be built
// without a check at the call.
std::string logTextOf(const KvPresetItem::Ptr& item)
{
    return item && item->getPresetPtr() ? item->getPresetPtr()->getLogText() : std::string();
}

// Sets aside a user preset that failed to load under its name with
// ".inactive" appended. One set aside earlier under that name is kept: the
// new one takes the first free name of "<name>.2.inactive", "<name>.3.inactive", ...
void setAside(const juce::File& file)
{
    // Bounds the search for a free name. When all 1000 names are taken, the file stays where it is
    // and the warning at the end is logged.
    constexpr int MaximumCopies = 1000;
    const juce::String path = file.getFullPathName();
    for (int copy = 1; copy <= MaximumCopies; ++copy)
    {
        // For a file P, copy 1 tries P.inactive, copy 2 tries P.2.inactive, and so on up to
        // P.1000.inactive.
        const juce::File target(path + (copy == 1 ? juce::String() : "." + juce::String(copy)) + ".inactive");
        // JUCE's moveFileTo replaces an existing target, so a taken name has to be skipped here or
        // the earlier copy would be lost. The link test also catches a link whose target is gone,
        // for which exists() is false.
        if (target.exists() || target.isSymbolicLink())
            continue;
        // A failed move is not tried again under another number; leaving the loop leads to the
        // warning.
        if (!file.moveFileTo(target))
            break;
        return;
    }
    KV_LOG(Warning, Preset, "Preset file could not be set aside: " << path.toStdString());
}

// No failure means Ok even when nothing was loaded, so an empty folder counts as success. With 3
// loaded and 1 failed the result is PartlyFailed, with 0 loaded and 2 failed it is Failed.
FileStatus summaryOf(int loaded, int failed)
{
    if (failed == 0)
        return FileStatus::Ok;
    return loaded > 0 ? FileStatus::PartlyFailed : FileStatus::Failed;
}
} // namespace

std::vector<juce::String> KvPresetFileHandler::getFactoryPresetTexts()
{
    std::vector<juce::String> texts;
    for (const char* name : FactoryPresetResources)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource(name, size);
        // A resource that is not found yields an empty text instead of being left out, so the
        // result keeps one entry per name in the order of the table.
        texts.push_back(data != nullptr ? juce::String::fromUTF8(data, size) : juce::String());
    }
    return texts;
}

// The item and its preset must not be null, as the type is read from them before anything else.
FileStatus KvPresetFileHandler::savePreset(KvPresetItem::Ptr preset_item_ptr)
{
    std::lock_guard lock(m_mutex);
    const auto type = preset_item_ptr->getPresetPtr()->getPresetType();
    KV_PRECONDITION(type == PresetType::Factory || type == PresetType::User);

    // The factory branch assigns nothing, so this initial value is what refuses a factory preset
    // if execution goes on after the assertion.
    FileStatus status = FileStatus::Failed;
    if (type == PresetType::Factory)
        KV_ASSERT(!"Factory Presets were loaded from BinaryData; saving not supported.");
    else
        status = KvPresetSerializer().saveUserPreset(preset_item_ptr);

    KV_LOG(Info, Preset,
           "Saved preset. Filename : " << preset_item_ptr->getFilename() << ", " << logTextOf(preset_item_ptr));
    return status;
}

FileStatus KvPresetFileHandler::loadPresets(PresetType preset_type, std::vector<KvPresetItem::Ptr>& items)
{
    // Declared before the lock guard and so destroyed after it: propagation stays inhibited on
    // this thread until the mutex has been released.
    KV::Data::KvProjectDataChangePropagationInhibitor inhibitor(
        KV::Data::InhibitionType::CurrentThread, KV::Data::KvProjectDataChangePropagationInhibitor::StartAtOnce);
    std::lock_guard lock(m_mutex);

    int loaded = 0;
    int failed = 0;
    const FileStatus status = preset_type == PresetType::Factory ? loadFactoryPresets(items, loaded, failed)
                                                                 : loadUserPresets(preset_type, items, loaded, failed);
    KV_LOG(Info, Preset,
           "Loaded presets. Type = " << KV::Enum::name(preset_type) << "Loaded successfully/Failed : " << loaded << "/"
                                     << failed);
    return status;
}

// Needs m_mutex held by the caller. A rejected document is logged, counted and skipped, so the
// ones after it are still tried and items receives accepted presets only.
FileStatus KvPresetFileHandler::loadFactoryPresets(std::vector<KvPresetItem::Ptr>& items, int& loaded, int& failed)
{
    // The status of the last document, as every document stands alone.
    FileStatus status = FileStatus::Ok;
    const KvPresetSerializer serializer;
    for (const juce::String& text : getFactoryPresetTexts())
    {
        KvPresetItem::Ptr item;
        std::string failure_text;
        status = serializer.loadFactoryPresetFromBinaryData(text, item, failure_text);
        if (status != FileStatus::Ok)
        {
            KV_LOG(Info, Preset, "Loading Preset failed.");
            KV_LOG(Warning, Preset, "Factory preset rejected: " << failure_text);
            ++failed;
            continue;
        }
        items.push_back(item);
        KV_LOG(Info, Preset, "Loaded Preset successfully." << logTextOf(item));
        ++loaded;
    }
    return status;
}

FileStatus KvPresetFileHandler::loadUserPresets(PresetType preset_type, std::vector<KvPresetItem::Ptr>& items,
                                                int& loaded, int& failed)
{
    UserPresetFilenameVector files;
    // The whole list is collected before the loop, so renaming a failed file below does not
    // disturb the folder search.
    getPresetAbsoluteFilenamesFromFolder(preset_type, files);
    const KvPresetSerializer serializer;
    for (const juce::File& file : files)
    {
        KvPresetItem::Ptr item;
        std::string failure_text;
        const std::string path = file.getFullPathName().toStdString();
        if (serializer.loadUserPreset(file, item, failure_text) != FileStatus::Ok)
        {
            KV_LOG(Info, Preset, "Loaded preset failed. Filename: " << path);
            KV_LOG(Warning, Preset, "Preset file set aside: " << path << ": " << failure_text);
            ++failed;
            // Renaming is limited to the user type; a file that failed under another type stays in
            // place.
            if (preset_type == PresetType::User)
                setAside(file);
            continue;
        }
        items.push_back(item);
        KV_LOG(Info, Preset, "Loaded preset successfully. Filename: " << path << ", " << logTextOf(item));
        ++loaded;
    }
    return summaryOf(loaded, failed);
}

// Takes no lock of its own, because loadUserPresets calls it while loadPresets holds m_mutex.
FileStatus KvPresetFileHandler::getPresetAbsoluteFilenamesFromFolder(PresetType preset_type,
                                                                    UserPresetFilenameVector& files)
{
    KV_PRECONDITION(preset_type == PresetType::Factory || preset_type == PresetType::User);
    files.clear();
    using PathType = KV::Util::KvFile::ApplicationPathType;
    const juce::File folder = KV::Util::KvFile::getApplicationPath(
        preset_type == PresetType::Factory ? PathType::FactoryPresets : PathType::UserPresets);
    // An unset path or a missing folder leaves the list empty and is no error, so loading user
    // presets then ends with Ok.
    if (folder != juce::File() && folder.isDirectory())
    {
        // The name must end with the preset extension, which a file set aside no longer does. The
        // search below does not enter subfolders.
        const juce::String pattern = "*" + juce::String(KvPresetSerializer::getPresetFileExtension());
        for (const auto& found : folder.findChildFiles(juce::File::findFiles, false, pattern))
            files.push_back(found);
    }
    KV_LOG(Info, Preset,
           "Found " << files.size() << " preset files in " << folder.getFullPathName().toStdString());
    return FileStatus::Ok;
}

FileStatus KvPresetFileHandler::deletePreset(KvPresetItem::Ptr preset_item_ptr)
{
    // The refusal comes before the lock and before any path is worked out, so a factory preset
    // never reaches the file system.
    if (preset_item_ptr->getPresetPtr()->isFactoryPreset())
    {
        KV_ASSERT(!"Factory Presets were loaded from BinaryData; deleting not supported.");
        return FileStatus::Failed;
    }
    std::lock_guard lock(m_mutex);
    std::string path;
    const FileStatus status = KvPresetSerializer::getFilename(preset_item_ptr, path);
    if (status != FileStatus::Ok)
        return status;
    const juce::File file(KV::Util::KvUtf8Text::toText(path));
    // The aim is that no file remains, so one that is already gone counts as deleted.
    if (!file.existsAsFile())
        return FileStatus::Ok;
    return file.deleteFile() ? FileStatus::Ok : FileStatus::Failed;
}

// Writes exists only when the file name could be determined. On any other status the caller's
// value is unchanged, so the status has to be checked first.
FileStatus KvPresetFileHandler::existsPresetFile(KvPresetItem::Ptr preset_item_ptr, bool& exists)
{
    std::lock_guard lock(m_mutex);
    std::string path;
    const FileStatus status = KvPresetSerializer::getFilename(preset_item_ptr, path);
    if (status == FileStatus::Ok)
        exists = juce::File(KV::Util::KvUtf8Text::toText(path)).existsAsFile();
    return status;
}
} // namespace KV::Preset
