#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Components/FileHandlers/ProjectFiles/KvFileContentHash.h"

namespace KV::FileHandling
{
// The checks around the zip archive of a project bundle. The archive has no
// 64-bit extension, so nothing of 4 GiB or more goes in or comes out; and
// nothing an archive holds may reach outside the folder it is extracted to.
class KvProjectBundleArchive
{
public:
    // Sizes, offsets and counts of the archive are 32 (counts 16) bits wide.
    static constexpr std::int64_t SizeLimit = std::int64_t{1} << 32;
    static constexpr int EntryLimit = 0xffff;
    // The central directory with the end record after it; room for every
    // entry of the largest bundle with long names.
    static constexpr std::int64_t DirectoryLimit = std::int64_t{16} << 20;

    // Each extracted file's digest by its entry name.
    using Contents = std::map<juce::String, KvFileContentHash::Digest>;

    struct Member
    {
        juce::String name; // relative path with "/" between folders
        std::int64_t size;
    };

    // Why members cannot go into one archive (a member or the whole archive
    // would reach 4 GiB, too many members); empty when they can.
    static std::string checkLimits(const std::vector<Member>& members);

    // Why an entry name is refused: empty, absolute, with a "." or ".."
    // segment, an empty segment, a backslash or a control character. Empty
    // when it is a plain relative path (a trailing "/" marks a folder entry).
    static std::string checkEntryName(const juce::String& name);

    // Extracts every entry of the archive into `folder` in entry order.
    // Refused before anything is written: a name that is not UTF-8, entries
    // sharing data, data beyond the end of the file, files of 4 GiB or more
    // in total or more than the folder's disk has free. Then it stops at the
    // first entry that fails: a refused name, a link or other special entry,
    // 4 GiB or more, a path through anything but a real folder inside
    // `folder`, data that cannot be read or written in full, or more bytes
    // written than the total allowed; what it created is removed again.
    // Answers why it failed, empty on success. A file that is no archive has
    // no entries; a directory (from its start to the end of the file) larger
    // than DirectoryLimit is refused before it is read. `contents` (when
    // given) receives the digest of every file as it was written.
    static std::string extract(const juce::File& archive, const juce::File& folder, Contents* contents = nullptr);
};
} // namespace KV::FileHandling
