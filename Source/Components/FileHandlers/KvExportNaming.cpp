/*
 * Turns free text such as titles and side labels into export names, and names into paths. Text is
 * cleaned by plainName, combined with fixed words and numbers, and cut by fitName to the byte
 * limit, while folderTitle does the same for the export folder. createExportDirectory makes a new
 * folder under such a name; fileInFolder and newFileInFolder only check a name and return its path
 * without creating anything. Names or folders that cannot be used are raised as project file
 * errors.
 */
#include "Components/FileHandlers/KvExportNaming.h"
#include "Utilities/KvFile.h"

#include <string>

#include "Components/FileHandlers/ProjectFiles/KvProjectFileErrors.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"

namespace
{
namespace ProjectFileErrors = KV::FileHandling::ProjectFileErrors;
namespace ErrorCode = KV::ErrorHandling::ErrorCode;

// Room left in a folder name for the " 2", " 3" ... of a taken name.
constexpr int folder_number_reserve = 12;

// Counts UTF-8 bytes but cuts between whole characters. With a limit of 2, "aéb" becomes "a",
// because "é" needs two bytes and would bring the total to 3.
juce::String cutToBytes(const juce::String& text, int max_bytes)
{
    if (max_bytes <= 0)
        return {};
    if (static_cast<int>(text.getNumBytesAsUTF8()) <= max_bytes)
        return text;
    juce::String result;
    int bytes = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        const int size = static_cast<int>(juce::CharPointer_UTF8::getBytesRequiredFor(c));
        // Stops at the first character that does not fit; skipping it would let a shorter one
        // behind it slip in and garble the text.
        if (bytes + size > max_bytes)
            break;
        bytes += size;
        result += juce::String::charToString(c);
    }
    return result;
}

} // namespace

juce::String KvExportNaming::plainName(const juce::String& text)
{
    juce::String result;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        if (c >= 0x20 && c != 0x7f)
            result += juce::String::charToString(c);
    }
    // Trimming comes last, since removing characters can leave spaces at either end.
    return juce::File::createLegalFileName(result).trim();
}

juce::String KvExportNaming::folderTitle(const juce::String& title)
{
    juce::StringArray parts;
    // The split has to come before plainName, which removes "/" and would run the parts together.
    parts.addTokens(title, "/", "");
    juce::StringArray kept;
    // "../Live/ /Take 1" gives "Live-Take 1": the ".." is dropped, and the blank part is empty
    // once trimmed.
    for (const auto& part : parts)
    {
        juce::String name = plainName(part);
        // "~" at the start of a path means the home folder.
        if (kept.isEmpty())
            name = name.trimCharactersAtStart("~").trim();
        if (name.isEmpty() || name == "." || name == "..")
            continue;
        kept.add(name);
    }
    // One folder: the separators between the title's parts become "-".
    const juce::String joined = cutToBytes(kept.joinIntoString("-"), MaxNameBytes - folder_number_reserve).trim();
    // Reached for an empty title and for one made only of dropped parts, such as "../..".
    // Otherwise the name has at most 243 bytes, 255 less the reserve of 12, so a number still fits
    // behind it.
    if (joined.isEmpty())
        return plainName(KV::Resources::translate(KV::Resources::TextIdMainGeneralDefaultProjectTitle));
    return joined;
}

juce::File KvExportNaming::createExportDirectory(const juce::File& exportPath, const juce::String& title)
{
    const juce::File first = exportPath.getChildFile(folderTitle(title));
    juce::File folder = first;
    // The number is added to the first path, not to the last one tried, so "Demo" is followed by
    // "Demo 2" and "Demo 3" instead of "Demo 2 3".
    for (int number = 2; folder.exists(); ++number)
        folder = juce::File(first.getFullPathName() + " " + juce::String(number));

    // Checked before anything is made on disk, so a refused title leaves no folder behind.
    if (exportPath == juce::File() || !folder.isAChildOf(exportPath))
        ProjectFileErrors::raise<ErrorCode::Directory::Create>(KV_SOURCE_LOCATION, {}, KV::Util::KvFile::pathOf(folder));
    if (!folder.createDirectory() || !folder.isDirectory())
        ProjectFileErrors::raise<ErrorCode::Directory::Create>(KV_SOURCE_LOCATION, {}, KV::Util::KvFile::pathOf(folder));
    return folder;
}

juce::File KvExportNaming::fileInFolder(const juce::File& folder, const juce::String& name)
{
    bool plain = folder != juce::File() && name.isNotEmpty() && name != "." && name != ".." &&
                 !name.containsAnyOf("/\\") && static_cast<int>(name.getNumBytesAsUTF8()) <= MaxNameBytes;
    const juce::File file = plain ? folder.getChildFile(name) : juce::File();
    // The second check looks at the path JUCE built. It catches names that pass the text tests but
    // are resolved in another way, for instance when a leading "~" is taken as a home folder.
    plain = plain && file.getParentDirectory() == folder && file.getFileName() == name;
    if (!plain)
        ProjectFileErrors::raise<ErrorCode::File::Open>(KV_SOURCE_LOCATION, {}, name.toStdString());
    return file;
}

juce::File KvExportNaming::newFileInFolder(const juce::File& folder, const juce::String& name)
{
    const juce::File file = fileInFolder(folder, name);
    // A folder of that name counts as existing too.
    if (file.exists())
        ProjectFileErrors::raise<ErrorCode::File::Write>(KV_SOURCE_LOCATION, {}, KV::Util::KvFile::pathOf(file));
    return file;
}

juce::String KvExportNaming::fitName(const juce::String& stem, const juce::String& extension)
{
    // The extension is kept whole and the stem gives way: ".wav" takes 4 bytes and leaves 251 for
    // the stem.
    const int room = MaxNameBytes - static_cast<int>(extension.getNumBytesAsUTF8());
    return cutToBytes(stem, room) + extension;
}

juce::String KvExportNaming::trackNumber(int index)
{
    // Index 0 gives "01" and index 99 gives "100".
    return juce::String(index + 1).paddedLeft('0', 2);
}

juce::String KvExportNaming::latheMasterSideName(const juce::String& label, const juce::String& extension)
{
    return fitName("Master - Side " + plainName(label), extension);
}

// The title stands last in the stem, so it is the first thing fitName shortens; the side and track
// number in front of it are what tell the files apart.
juce::String KvExportNaming::latheMasterTrackName(const juce::String& label, int index, const juce::String& title,
                                                  const juce::String& extension)
{
    return fitName("Master - Side " + plainName(label) + " - " + trackNumber(index) + " " +
                       plainName(title),
                   extension);
}

juce::String KvExportNaming::previewSideName(const juce::String& label, const juce::String& extension)
{
    return fitName("Preview - Side " + plainName(label), extension);
}

juce::String KvExportNaming::previewTrackName(const juce::String& label, int index, const juce::String& title,
                                              const juce::String& extension)
{
    return fitName("Preview - Side " + plainName(label) + " - " + trackNumber(index) + " - " +
                       plainName(title),
                   extension);
}

juce::String KvExportNaming::grooveFileName(const juce::String& base, const juce::String& label)
{
    return fitName(plainName(base) + " - Side " + plainName(label), ".grv");
}

juce::String KvExportNaming::defaultFileName(const juce::String& title, const juce::String& extension)
{
    // This limit counts characters, which may take several bytes each, so fitName still has to
    // apply the byte limit.
    juce::String name = plainName(title.substring(0, 250));
    if (name.isEmpty())
        name = plainName(KV::Resources::translate(KV::Resources::TextIdMainGeneralDefaultProjectTitle));
    return fitName(name, extension);
}
