/*
 * Decides in steps of rising cost whether a master file may be used: its name, its presence as a
 * regular file, the track's range, the audio header and last its size. The first failing step
 * gives the verdict and the reason, so later steps may rely on the earlier ones. Content is not
 * read here; contentChanged supplies the verdict for callers that find other bytes while reading.
 */
#include "Components/FileHandlers/ProjectFiles/KvMasterFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "Components/FileHandlers/KvAudioFileReader.h"

namespace
{
using Result = KvMasterFileCheck::Result;
using Verdict = KvMasterFileCheck::Verdict;

Result missing(std::string reason)
{
    return {Verdict::Missing, std::move(reason)};
}

Result changed(std::string reason)
{
    return {Verdict::Changed, std::move(reason)};
}
} // namespace

KvMasterFileCheck::Result KvMasterFileCheck::presence(const Master& master)
{
    if (!master.plain_name)
        return missing("its name is not a plain file name of the working folder");
    const std::string path = master.file.getFullPathName().toStdString();
    struct stat status
    {
    };
    // lstat judges the entry itself, so a link is refused even when it points to a regular file.
    if (::lstat(path.c_str(), &status) != 0)
        return missing("it is missing");
    if (!S_ISREG(status.st_mode))
        return missing("it is not a regular file");
    // Opened without waiting: a pipe put in its place meanwhile is refused, not waited on.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return missing("it cannot be opened for reading");
    // The type is asked again from the open descriptor, because the name may have come to stand
    // for something else since lstat.
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    ::close(descriptor);
    if (!regular)
        return missing("it is not a regular file");
    return {};
}

KvMasterFileCheck::Result KvMasterFileCheck::check(const Master& master, bool as_written, int start, int count,
                                                   const std::function<Header()>& header)
{
    if (Result there = presence(master); !there.accepted())
        return there;
    if (as_written && !master.content)
        return changed("Kelvane has no record of writing it");
    if (start < 0 || count <= 0)
        return changed("the track's range is invalid. Start:" + std::to_string(start) + ", Count:" +
                       std::to_string(count));
    // Called only once the file is present and the range is valid, so the callback may open the
    // file.
    const Header found = header();
    if (found.rate < 0.0)
        return changed("it is not an audio file Kelvane can read");
    // Widened before adding: start 2147483000 and count 1000 need 2147484000 frames, more than an
    // int holds.
    const std::int64_t needed = static_cast<std::int64_t>(start) + count;
    if (found.frames < 1 || needed > found.frames)
        return changed("it holds " + std::to_string(found.frames) + " samples, and the track needs " +
                       std::to_string(needed));
    // An equal size does not prove equal bytes; it only catches a difference without reading the
    // file.
    if (as_written)
        if (const std::int64_t size = master.file.getSize(); size != master.content->size)
            return changed("it is " + std::to_string(size) + " bytes long, and Kelvane wrote " +
                           std::to_string(master.content->size));
    return {};
}

KvMasterFileCheck::Result KvMasterFileCheck::contentChanged()
{
    return changed("its bytes are not the ones Kelvane wrote");
}

KvMasterFileCheck::Header KvMasterFileCheck::readHeader(const juce::File& file)
{
    const KvAudioFileReader reader(file);
    return {reader.getSampleRate(), reader.getSampleCount()};
}
