#pragma once

#include <JuceHeader.h>

#include "Utilities/KvEnumNames.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Components/ProjectData/Sides/KvSideLoadMonitor.h"
#include "Components/ProjectData/Tracks/KvStereoBuffer.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"

namespace KV::Data
{
// The groove and the analog preview of one side, in memory or in a data file
// of the project's working directory. A side that is not in use gives its
// memory back (moveOut, under the project-data write lock); any access brings
// the data back from the file first. The file stays valid after that until
// a non-const access (which may change the data) deletes it, so a side that
// was only read leaves memory again without a write. Bringing back happens under the read
// lock too, so several readers may ask at once: the first one reads the file,
// the others wait for it on the store's own mutex. The message thread never
// reads the file: there a store that is out reads as empty.
class KvSideGrooveStore
{
public:
#define KV_SIDE_LOAD_RESULT_LIST(X) X(Loaded, 0) X(Stopped, 1) X(Lost, 2)
    KV_MEMBER_ENUM_CLASS(LoadResult, int, KV_SIDE_LOAD_RESULT_LIST)
#undef KV_SIDE_LOAD_RESULT_LIST

    KvSideGrooveStore() = default;
    // A copy of a store that is out reads the file into its own memory: the
    // copy never shares (and never deletes) the original's file.
    KvSideGrooveStore(const KvSideGrooveStore& other);
    KvSideGrooveStore(KvSideGrooveStore&& other) noexcept;
    KvSideGrooveStore& operator=(const KvSideGrooveStore& other);
    KvSideGrooveStore& operator=(KvSideGrooveStore&& other) noexcept;
    // Removes the data file, if any. Never throws.
    ~KvSideGrooveStore();

    // Brings the data back when it is out; raises the file-read error when
    // the file is gone or damaged (the store is then empty, not half-read).
    // The non-const ones also drop the data file: the caller may change the data.
    KvGrooveBuffer& groove();
    const KvGrooveBuffer& groove() const;
    KvStereoBuffer& preview();
    const KvStereoBuffer& preview() const;

    // Brings the data back, telling the monitor (if any) of the bytes read
    // and stopping when it asks (the store then stays out). Lost: the data
    // file is gone or damaged; the store is then empty, and wasLost() tells
    // so until new data is laid in.
    LoadResult load(KvSideLoadMonitor* monitor) const;
    bool wasLost() const noexcept { return m_lost.load(std::memory_order_acquire); }

    // Sizes known without bringing anything back.
    int getGrooveSampleCount() const noexcept;
    int getPreviewSampleCount() const noexcept;
    bool isInMemory() const noexcept { return !m_out.load(std::memory_order_acquire); }
    // Bytes held in memory now (0 while out).
    std::int64_t getUsedMemorySize() const noexcept;
    // Bytes of groove and preview once back in memory, known while out too.
    std::int64_t getMemorySizeWhenBack() const noexcept;

    // Writes groove and preview to `file` (unless the data file of their
    // last trip out still holds them) and frees their memory. A failed
    // write leaves everything in memory, logs the cause and returns false.
    // An empty store, or one already out, stays as it is (true).
    bool moveOut(const juce::File& file);
    // The same write, but the data stays in memory: moving out later only
    // frees it. False (logged) when the write failed.
    bool writeCopy(const juce::File& file) const;
    // Drops groove and preview, in memory or in the file.
    void clear();
    // Drops the groove without reading it back (a new layout replaces it);
    // the preview stays, brought back from the file when out. A groove in
    // memory keeps its memory for the new layout. The data file no longer
    // holds the side and is handed to the caller to remove (none: an empty
    // File): removing gigabytes can take the file system seconds, which the
    // caller need not wait for.
    [[nodiscard]] juce::File discardGroove();

    // Off: reads skip the checksums, for a benchmark to weigh what checking
    // them costs. The program always checks.
    static void setChecksumsCheckedForBenchmark(bool checked) noexcept;

private:
    // Raises the file error when the data file is lost.
    void bringBack() const;
    // Store mutex held, store out.
    LoadResult bringBackLocked(KvSideLoadMonitor* monitor) const;
    // Without the groove only the preview is read; the groove is left empty.
    // Lost (nothing changed) when the file cannot be read as written.
    LoadResult readFile(const juce::File& file, bool with_groove, KvSideLoadMonitor* monitor) const;
    // The file is lost: the store becomes empty and says so. Store mutex held.
    void markLost() const;
    void writeFile(const juce::File& file) const;
    void deleteFile() const noexcept;
    // The data file exists and still holds the data in memory. Store mutex held.
    bool hasCurrentFile() const;
    bool isEmpty() const noexcept;
    // A current data file at hand, written to `file` when there is none. Store mutex held.
    bool ensureFile(const juce::File& file) const;
    void freeMemory();
    void forgetFile();

    mutable KvGrooveBuffer m_groove;
    mutable KvStereoBuffer m_preview;
    mutable std::unique_ptr<std::mutex> m_mutex = std::make_unique<std::mutex>();
    mutable std::atomic<bool> m_out{false};
    mutable std::atomic<bool> m_lost{false};
    mutable juce::File m_file;
    mutable int m_groove_samples = 0;
    mutable int m_preview_samples = 0;
};
} // namespace KV::Data
