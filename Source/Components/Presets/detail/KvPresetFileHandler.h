#pragma once

#include <JuceHeader.h>

#include <mutex>
#include <vector>

#include "Components/Presets/detail/KvPresetFileStatus.h"
#include "Components/Presets/detail/KvPresetItem.h"
#include "Threading/MutexWrapper.h"

namespace KV::Preset
{
// The preset handler's only road to storage: saves and deletes user preset
// files, loads the factory presets from the embedded documents and the user
// presets from the user presets folder. A user file that fails to load is
// set aside under its name with ".inactive" appended (".2.inactive" and so
// on when an earlier one is there), so it is not read again. Every operation runs under the handler's one mutex.
class KvPresetFileHandler
{
public:
    using UserPresetFilenameVector = std::vector<juce::File>;

    // Refuses factory presets.
    FileStatus savePreset(KvPresetItem::Ptr preset_item_ptr);
    // Appends one item per preset loaded; `items` is not cleared first.
    FileStatus loadPresets(PresetType preset_type, std::vector<KvPresetItem::Ptr>& items);
    // The preset files of the type's folder, unsorted; always Ok.
    FileStatus getPresetAbsoluteFilenamesFromFolder(PresetType preset_type, UserPresetFilenameVector& files);
    // Refuses factory presets; a missing file is Ok.
    FileStatus deletePreset(KvPresetItem::Ptr preset_item_ptr);
    FileStatus existsPresetFile(KvPresetItem::Ptr preset_item_ptr, bool& exists);

    // The embedded factory documents, in load order.
    static std::vector<juce::String> getFactoryPresetTexts();

private:
    FileStatus loadFactoryPresets(std::vector<KvPresetItem::Ptr>& items, int& loaded, int& failed);
    FileStatus loadUserPresets(PresetType preset_type, std::vector<KvPresetItem::Ptr>& items, int& loaded, int& failed);

    Orlisk::Lib::Threading::MutexWrapper<std::mutex> m_mutex;
};
} // namespace KV::Preset
