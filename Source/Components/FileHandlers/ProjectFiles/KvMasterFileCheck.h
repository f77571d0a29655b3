#pragma once

#include <JuceHeader.h>

#include <functional>
#include <optional>
#include <string>

#include "Components/FileHandlers/ProjectFiles/KvFileContentHash.h"
#include "Utilities/KvEnumNames.h"

// What a track's master file in the working folder must be before the
// track's audio is taken from it for the user: one set of checks for a save,
// an open, a side shown, an export and a groove run. A file that is there
// must also be the one Kelvane wrote when the audio is read back or packed;
// its bytes are then held against what Kelvane wrote as they are read
// (KvContentCheckedStream).
class KvMasterFileCheck
{
public:
#define KV_MASTER_FILE_VERDICT_LIST(X) X(Accepted, 0) X(Missing, 1) X(Changed, 2)
    KV_MEMBER_ENUM_CLASS(Verdict, int, KV_MASTER_FILE_VERDICT_LIST)
#undef KV_MASTER_FILE_VERDICT_LIST

    // A master file as its name finds it in the working folder.
    struct Master
    {
        juce::File file;
        // A name that is not a plain file name is never looked up: it is missing.
        bool plain_name = false;
        // What Kelvane wrote under the name (none: it wrote nothing there).
        std::optional<KvFileContentHash::Digest> content;
    };

    // What the audio header says.
    struct Header
    {
        // Below 0: no audio Kelvane can read.
        double rate = -1.0;
        int frames = 0;
    };

    // Accepted, or why not, worded to follow "the master file …:".
    struct Result
    {
        Verdict verdict = Verdict::Accepted;
        std::string reason;
        bool accepted() const noexcept { return verdict == Verdict::Accepted; }
    };

    // Missing: the name is not a plain file name, or names nothing that is a
    // regular file (no link) this process can open for reading. Changed: with
    // `as_written`, Kelvane has no record of writing it; its header (read by
    // `header`, once the file is known to be there) is no audio Kelvane can
    // read or has too few frames for [start, start + count); with
    // `as_written`, its size is not the one Kelvane wrote.
    static Result check(const Master& master, bool as_written, int start, int count,
                        const std::function<Header()>& header);
    // Only whether the file is there (the first part of check).
    static Result presence(const Master& master);
    // Bytes read that are not the ones Kelvane wrote.
    static Result contentChanged();
    // The header of an audio file as a track's read finds it.
    static Header readHeader(const juce::File& file);
};
