#include "Components/FileHandlers/ProjectFiles/KvProjectBundleArchive.h"

#include <sys/stat.h>

#include <memory>

namespace KV::FileHandling
{
namespace
{
// Local header and central entry per member, then the end record.
constexpr std::int64_t LocalHeaderSize = 30;
constexpr std::int64_t CentralEntrySize = 46;
constexpr std::int64_t EndRecordSize = 22;

// Unix file types in the high half of an entry's external attributes.
constexpr juce::uint32 UnixTypeMask = 0170000;
constexpr juce::uint32 UnixRegular = 0100000;
constexpr juce::uint32 UnixFolder = 0040000;

enum class EntryKind
{
    Missing,
    Folder,
    RegularFile,
    Other
};

EntryKind kindOf(const juce::File& file)
{
    struct stat status
    {
    };
    if (::lstat(file.getFullPathName().toRawUTF8(), &status) != 0)
        return EntryKind::Missing;
    if (S_ISDIR(status.st_mode))
        return EntryKind::Folder;
    if (S_ISREG(status.st_mode))
        return EntryKind::RegularFile;
    return EntryKind::Other;
}

// Appended: g++ 12 takes "text" + std::string for an overflowing copy (a
// false -Wstringop-overflow in Release builds).
std::string quoted(const juce::String& name)
{
    return std::string("\"").append(name.toStdString()).append("\"");
}

// Walks the folder segments below `folder`, creating what is missing; every
// step must be a real folder (no link), so nothing lands outside.
std::string makeFolders(const juce::File& folder, const juce::StringArray& segments, int count, juce::File& result)
{
    juce::File current = folder;
    for (int index = 0; index < count; ++index)
    {
        current = current.getChildFile(segments[index]);
        const EntryKind kind = kindOf(current);
        if (kind == EntryKind::Missing)
        {
            if (::mkdir(current.getFullPathName().toRawUTF8(), 0700) != 0 || kindOf(current) != EntryKind::Folder)
                return "Folder could not be created: " + quoted(current.getFullPathName());
        }
        else if (kind != EntryKind::Folder)
            return "Path passes through something that is not a folder: " + quoted(current.getFullPathName());
    }
    result = current;
    return {};
}

std::string copyEntry(juce::InputStream& in, const juce::File& target, std::int64_t size)
{
    if (target.existsAsFile() && !target.deleteFile())
        return "File could not be replaced: " + quoted(target.getFullPathName());
    juce::FileOutputStream out(target, 16384);
    if (!out.openedOk())
        return "File could not be created: " + quoted(target.getFullPathName());
    juce::HeapBlock<char> buffer(65536);
    std::int64_t copied = 0;
    while (copied < size)
    {
        const int wanted = static_cast<int>(juce::jmin<std::int64_t>(65536, size - copied));
        const int got = in.read(buffer.get(), wanted);
        if (got <= 0)
            return "Entry data ends early: " + quoted(target.getFileName());
        if (!out.write(buffer.get(), static_cast<size_t>(got)))
            return "File could not be written: " + quoted(target.getFullPathName());
        copied += got;
    }
    char extra = 0;
    if (in.read(&extra, 1) > 0)
        return "Entry holds more data than its size tells: " + quoted(target.getFileName());
    out.flush();
    if (!out.getStatus().wasOk())
        return "File could not be written: " + quoted(target.getFullPathName());
    return {};
}

std::string extractEntry(juce::ZipFile& zip, int index, const juce::File& folder)
{
    const juce::ZipFile::ZipEntry* entry = zip.getEntry(index);
    if (entry == nullptr)
        return "Entry " + std::to_string(index) + " cannot be read.";
    const juce::String& name = entry->filename;
    if (const std::string refused = KvProjectBundleArchive::checkEntryName(name); !refused.empty())
        return refused;
    const juce::uint32 unix_type = (entry->externalFileAttributes >> 16) & UnixTypeMask;
    if (entry->isSymbolicLink || (unix_type != 0 && unix_type != UnixRegular && unix_type != UnixFolder))
        return "Entry is a link or special file: " + quoted(name);
    if (entry->uncompressedSize < 0 || entry->uncompressedSize >= 0xffffffffLL)
        return "Entry is 4 GiB or larger: " + quoted(name);

    const bool is_folder = name.endsWithChar('/');
    juce::StringArray segments;
    segments.addTokens(is_folder ? name.dropLastCharacters(1) : name, "/", "");
    juce::File target;
    if (const std::string failed = makeFolders(folder, segments, segments.size() - (is_folder ? 0 : 1), target);
        !failed.empty())
        return failed;
    if (is_folder)
        return {};

    target = target.getChildFile(segments[segments.size() - 1]);
    if (!target.isAChildOf(folder))
        return "Entry lies outside the folder: " + quoted(name);
    const EntryKind kind = kindOf(target);
    if (kind != EntryKind::Missing && kind != EntryKind::RegularFile)
        return "Entry would replace something that is not a file: " + quoted(name);

    std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(index));
    if (in == nullptr)
        return "Entry cannot be read: " + quoted(name);
    return copyEntry(*in, target, entry->uncompressedSize);
}
} // namespace

std::string KvProjectBundleArchive::checkLimits(const std::vector<Member>& members)
{
    if (members.size() > static_cast<std::size_t>(EntryLimit))
        return "The project has " + std::to_string(members.size()) + " files; a bundle holds at most " +
               std::to_string(EntryLimit) + ".";
    std::int64_t total = EndRecordSize;
    for (const auto& member : members)
    {
        if (member.size >= SizeLimit)
            return "The file " + quoted(member.name) + " is 4 GiB or larger; a bundle cannot hold it.";
        const std::int64_t name_size = static_cast<std::int64_t>(member.name.getNumBytesAsUTF8());
        total += LocalHeaderSize + CentralEntrySize + 2 * name_size + member.size;
        if (total >= SizeLimit)
            return "The project bundle would be 4 GiB or larger.";
    }
    return {};
}

std::string KvProjectBundleArchive::checkEntryName(const juce::String& name)
{
    if (name.isEmpty())
        return "Entry without a name.";
    if (name.startsWithChar('/'))
        return "Entry with an absolute path: " + quoted(name);
    for (auto text = name.getCharPointer(); !text.isEmpty(); ++text)
    {
        const juce::juce_wchar character = *text;
        if (character == '\\' || character < 0x20 || character == 0x7f)
            return "Entry name with a backslash or control character: " + quoted(name);
    }
    const juce::String path = name.endsWithChar('/') ? name.dropLastCharacters(1) : name;
    juce::StringArray segments;
    segments.addTokens(path, "/", "");
    for (const auto& segment : segments)
        if (segment.isEmpty() || segment == "." || segment == "..")
            return "Entry path with an empty, \".\" or \"..\" step: " + quoted(name);
    return {};
}

std::string KvProjectBundleArchive::extract(const juce::File& archive, const juce::File& folder)
{
    if (archive.getSize() >= SizeLimit)
        return "The bundle is 4 GiB or larger.";
    if (kindOf(folder) != EntryKind::Folder)
        return "No folder to extract into.";
    juce::ZipFile zip(archive);
    for (int index = 0; index < zip.getNumEntries(); ++index)
        if (const std::string failed = extractEntry(zip, index, folder); !failed.empty())
            return failed;
    return {};
}
} // namespace KV::FileHandling
