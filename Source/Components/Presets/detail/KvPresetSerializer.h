#pragma once

#include <JuceHeader.h>

#include <string>

#include "Components/Presets/detail/KvPresetFileStatus.h"
#include "Components/Presets/detail/KvPresetItem.h"

namespace KV::Preset
{
// Turns preset items into preset documents and back, and works out the file
// of an item. User preset files are named by the preset id only, and a file
// is accepted only when the id it holds is the one its name gives. Failures
// of save and load are answered by the status alone; the caller reports them.
class KvPresetSerializer
{
public:
    // The text the factory items carry in place of a file name.
    static constexpr const char* FactoryFileName = "No File. Loaded from Memory.";

    // Writes the item's document through a temporary file renamed over the
    // target, so a failed save leaves the previous file as it was.
    FileStatus saveUserPreset(const KvPresetItem::Ptr item) const;

    // On success `item` becomes a new user item carrying the file's path;
    // on failure it stays as it was and `failure_text` says why.
    FileStatus loadUserPreset(juce::File file, KvPresetItem::Ptr& item) const;
    FileStatus loadUserPreset(juce::File file, KvPresetItem::Ptr& item, std::string& failure_text) const;

    // One embedded document; on success `item` becomes a new factory item.
    FileStatus loadFactoryPresetFromBinaryData(juce::String text, KvPresetItem::Ptr& item) const;
    FileStatus loadFactoryPresetFromBinaryData(juce::String text, KvPresetItem::Ptr& item,
                                               std::string& failure_text) const;

    // The item's file name, formed and stored in the item when it has none:
    // for a user preset the id's 32 lower-case digits and the preset file
    // extension in the user presets folder. Looks at no file.
    static FileStatus getFilename(KvPresetItem::Ptr item, std::string& filename_full_path);

    // The document text of an item, as a preset file holds it.
    static std::string toDocument(KvPresetItem& item);

    // The value of configuration item 3 (".preset" when none is registered).
    static std::string getPresetFileExtension();

    // Whether the text is the 32 lower-case hexadecimal digits of an id.
    static bool isIdText(const juce::String& text);
};
} // namespace KV::Preset
