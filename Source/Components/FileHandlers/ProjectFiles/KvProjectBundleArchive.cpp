#include "Components/FileHandlers/ProjectFiles/KvProjectBundleArchive.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "Utilities/KvUtf8Text.h"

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

// An entry of the central directory as its bytes stand.
struct RawEntry
{
    std::string name;
    std::int64_t header_offset;
    std::int64_t compressed_size;
    std::int64_t uncompressed_size;
};

std::uint32_t readU16(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t readU32(const unsigned char* bytes)
{
    return readU16(bytes) | (readU16(bytes + 2) << 16);
}

bool readAt(juce::InputStream& in, std::int64_t position, unsigned char* buffer, int size)
{
    return position >= 0 && in.setPosition(position) && in.read(buffer, size) == size;
}

// The central directory as juce::ZipFile finds it: where it starts (0 when
// there is no end record) and its entries.
struct RawDirectory
{
    std::vector<RawEntry> entries;
    std::int64_t offset = 0;
    bool has_end_record = false;
};

// The central directory found and walked exactly as juce::ZipFile does it
// (the end record searched backwards in 22-byte steps through the last MiB,
// the same workaround for an offset 4 bytes off, the same stops), but with
// each name kept as bytes: JUCE turns the names into text while it opens the
// archive, which is safe only for valid UTF-8.
RawDirectory readRawDirectory(juce::InputStream& input)
{
    juce::BufferedInputStream in(input, 8192);
    const std::int64_t total = in.getTotalLength();
    std::int64_t position = total;
    const std::int64_t lowest = std::max<std::int64_t>(0, position - 1048576);
    unsigned char buffer[32] = {};
    std::int64_t directory = 0;
    int count = 0;
    bool found = false;
    while (position > lowest && !found)
    {
        in.setPosition(position - 22);
        position = in.getPosition();
        std::copy(buffer, buffer + 4, buffer + 22);
        if (in.read(buffer, 22) != 22)
            return {};
        for (int i = 0; i < 22 && !found; ++i)
        {
            if (readU32(buffer + i) != 0x06054b50)
                continue;
            found = true;
            // Read over the search buffer as JUCE does: a record cut short by
            // the end of the file keeps the same stale bytes for both readers.
            in.setPosition(position + i);
            in.read(buffer, 22);
            count = static_cast<int>(readU16(buffer + 10));
            directory = readU32(buffer + 16);
            unsigned char signature[4] = {};
            if (directory >= 4 && !(readAt(in, directory, signature, 4) && readU32(signature) == 0x02014b50) &&
                readAt(in, directory - 4, signature, 4) && readU32(signature) == 0x02014b50)
                directory -= 4;
        }
    }
    RawDirectory result;
    result.offset = directory;
    result.has_end_record = found;
    std::vector<RawEntry>& entries = result.entries;
    if (directory < 0 || directory >= total)
        return result;
    const std::int64_t size = total - directory;
    std::int64_t at = 0;
    for (int index = 0; index < count; ++index)
    {
        unsigned char header[46];
        if (at + 46 > size || !readAt(in, directory + at, header, 46))
            break;
        const std::uint32_t name_length = readU16(header + 28);
        if (at + 46 + name_length > size)
            break;
        std::string name(name_length, '\0');
        if (name_length > 0 && in.read(name.data(), static_cast<int>(name_length)) != static_cast<int>(name_length))
            break;
        entries.push_back({std::move(name), readU32(header + 42), readU32(header + 20), readU32(header + 24)});
        at += 46 + name_length + readU16(header + 30) + readU16(header + 32);
    }
    return result;
}

// Why the directory is refused before anything is extracted: a name that is
// not UTF-8, entries whose data overlap or lie beyond the end of the file
// (one stretch of compressed data named many times is a zip bomb), or more
// data in total than a bundle holds or the target folder has room for.
std::string checkDirectory(juce::InputStream& in, const std::vector<RawEntry>& entries, std::int64_t free_space)
{
    struct Span
    {
        std::int64_t begin;
        std::int64_t end;
        std::size_t index;
    };
    std::vector<Span> spans;
    std::int64_t total = 0;
    for (std::size_t index = 0; index < entries.size(); ++index)
    {
        const RawEntry& entry = entries[index];
        const std::string which = "Entry " + std::to_string(index + 1);
        if (!KV::Util::KvUtf8Text::isValid(entry.name))
            return which + " has a name that is not UTF-8 text.";
        unsigned char header[30];
        if (!readAt(in, entry.header_offset, header, 30) || readU32(header) != 0x04034b50)
            return which + " has no local header: " + quoted(KV::Util::KvUtf8Text::toText(entry.name));
        const std::int64_t end =
            entry.header_offset + 30 + readU16(header + 26) + readU16(header + 28) + entry.compressed_size;
        if (end > in.getTotalLength())
            return which + " has data beyond the end of the bundle: " + quoted(KV::Util::KvUtf8Text::toText(entry.name));
        spans.push_back({entry.header_offset, end, index});
        total += entry.uncompressed_size;
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b)
              { return a.begin != b.begin ? a.begin < b.begin : a.index < b.index; });
    for (std::size_t k = 1; k < spans.size(); ++k)
        if (spans[k].begin < spans[k - 1].end)
            return "Entries " + std::to_string(spans[k - 1].index + 1) + " and " + std::to_string(spans[k].index + 1) +
                   " share their data.";
    if (total >= KvProjectBundleArchive::SizeLimit)
        return "The bundle's files would take " + std::to_string(total) + " bytes; a bundle holds less than 4 GiB.";
    if (total > free_space)
        return "The bundle's files would take " + std::to_string(total) + " bytes; the disk of the working folder has " +
               std::to_string(free_space) + " bytes free.";
    return {};
}

// What an extraction created, removed again when it fails, newest first.
class CreatedPaths
{
public:
    void add(const juce::File& path) { m_paths.push_back(path); }
    void removeAll()
    {
        for (auto path = m_paths.rbegin(); path != m_paths.rend(); ++path)
            ::remove(path->getFullPathName().toRawUTF8());
        m_paths.clear();
    }

private:
    std::vector<juce::File> m_paths;
};

// Walks the folder segments below `folder`, creating what is missing; every
// step must be a real folder (no link), so nothing lands outside.
std::string makeFolders(const juce::File& folder, const juce::StringArray& segments, int count, juce::File& result,
                        CreatedPaths& created)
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
            created.add(current);
        }
        else if (kind != EntryKind::Folder)
            return "Path passes through something that is not a folder: " + quoted(current.getFullPathName());
    }
    result = current;
    return {};
}

// Copies the entry's data; `budget` is what the whole extraction may still
// write, counted by the bytes really written, which `hash` takes in.
std::string copyEntry(juce::InputStream& in, const juce::File& target, std::int64_t size, std::int64_t& budget,
                      CreatedPaths& created, KvFileContentHash& hash)
{
    if (target.existsAsFile() && !target.deleteFile())
        return "File could not be replaced: " + quoted(target.getFullPathName());
    juce::FileOutputStream out(target, 16384);
    if (!out.openedOk())
        return "File could not be created: " + quoted(target.getFullPathName());
    created.add(target);
    juce::HeapBlock<char> buffer(65536);
    std::int64_t copied = 0;
    while (copied < size)
    {
        const int wanted = static_cast<int>(juce::jmin<std::int64_t>(65536, size - copied));
        const int got = in.read(buffer.get(), wanted);
        if (got <= 0)
            return "Entry data ends early: " + quoted(target.getFileName());
        if (got > budget)
            return "The bundle's files take more room than it has said or the disk has free.";
        budget -= got;
        if (!out.write(buffer.get(), static_cast<size_t>(got)))
            return "File could not be written: " + quoted(target.getFullPathName());
        hash.update(buffer.get(), static_cast<std::size_t>(got));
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

std::string extractEntry(juce::ZipFile& zip, int index, const juce::File& folder, std::int64_t& budget,
                         CreatedPaths& created, KvProjectBundleArchive::Contents* contents)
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
    if (const std::string failed =
            makeFolders(folder, segments, segments.size() - (is_folder ? 0 : 1), target, created);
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
    KvFileContentHash hash;
    std::string failed = copyEntry(*in, target, entry->uncompressedSize, budget, created, hash);
    if (failed.empty() && contents != nullptr)
        (*contents)[name] = hash.digest();
    return failed;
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

std::string KvProjectBundleArchive::extract(const juce::File& archive, const juce::File& folder, Contents* contents)
{
    if (archive.getSize() >= SizeLimit)
        return "The bundle is 4 GiB or larger.";
    if (kindOf(folder) != EntryKind::Folder)
        return "No folder to extract into.";
    juce::FileInputStream in(archive);
    if (!in.openedOk())
        return "The bundle cannot be read.";
    const RawDirectory directory = readRawDirectory(in);
    // No end record: no archive, and so no entries. juce::ZipFile would read
    // the whole file into memory looking for them.
    if (!directory.has_end_record)
        return {};
    // It reads everything from the directory's start to the end of the file
    // into memory at once: that stretch is bounded before it is handed over.
    if (const std::int64_t size = in.getTotalLength() - directory.offset; size > DirectoryLimit)
        return "The bundle's directory would take " + std::to_string(size) +
               " bytes; a bundle's directory takes at most " + std::to_string(DirectoryLimit) + " bytes.";
    const std::vector<RawEntry>& entries = directory.entries;
    const std::int64_t free_space = folder.getBytesFreeOnVolume();
    if (const std::string refused = checkDirectory(in, entries, free_space); !refused.empty())
        return refused;
    // JUCE finds the same directory; anything else is no bundle of ours.
    juce::ZipFile zip(archive);
    if (static_cast<std::size_t>(zip.getNumEntries()) != entries.size())
        return "The bundle's directory cannot be read.";
    for (int index = 0; index < zip.getNumEntries(); ++index)
        if (zip.getEntry(index)->uncompressedSize != entries[static_cast<std::size_t>(index)].uncompressed_size)
            return "The bundle's directory cannot be read.";
    std::int64_t budget = std::min(SizeLimit, free_space);
    CreatedPaths created;
    for (int index = 0; index < zip.getNumEntries(); ++index)
    {
        if (const std::string failed = extractEntry(zip, index, folder, budget, created, contents); !failed.empty())
        {
            created.removeAll();
            if (contents != nullptr)
                contents->clear();
            return failed;
        }
    }
    return {};
}
} // namespace KV::FileHandling
