#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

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
// the others wait for it on the store's own mutex.
class KvSideGrooveStore
{
public:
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

    // Sizes known without bringing anything back.
    int getGrooveSampleCount() const noexcept;
    int getPreviewSampleCount() const noexcept;
    bool isInMemory() const noexcept { return !m_out.load(std::memory_order_acquire); }
    // Bytes held in memory now (0 while out).
    std::int64_t getUsedMemorySize() const noexcept;

    // Writes groove and preview to `file` (unless the data file of their
    // last trip out still holds them) and frees their memory. A failed
    // write leaves everything in memory, logs the cause and returns false.
    // An empty store, or one already out, stays as it is (true).
    bool moveOut(const juce::File& file);
    // The same write, but the data stays in memory: moving out later only
    // frees it. False (logged) when the write failed.
    bool writeCopy(const juce::File& file);
    // Drops groove and preview, in memory or in the file.
    void clear();
    // Drops the groove without reading it back (a new layout replaces it);
    // the preview stays, brought back from the file when out. A groove in
    // memory keeps its memory for the new layout. The data file no longer
    // holds the side and is handed to the caller to remove (none: an empty
    // File): removing gigabytes can take the file system seconds, which the
    // caller need not wait for.
    [[nodiscard]] juce::File discardGroove();

private:
    void bringBack() const;
    // Without the groove only the preview is read; the groove is left empty.
    void readFile(const juce::File& file, bool with_groove) const;
    void writeFile(const juce::File& file) const;
    void deleteFile() const noexcept;
    // The data file exists and still holds the data in memory. Store mutex held.
    bool hasCurrentFile() const;
    bool isEmpty() const noexcept;
    // A current data file at hand, written to `file` when there is none. Store mutex held.
    bool ensureFile(const juce::File& file);
    void freeMemory();
    void forgetFile();

    mutable KvGrooveBuffer m_groove;
    mutable KvStereoBuffer m_preview;
    mutable std::unique_ptr<std::mutex> m_mutex = std::make_unique<std::mutex>();
    mutable std::atomic<bool> m_out{false};
    mutable juce::File m_file;
    int m_groove_samples = 0;
    int m_preview_samples = 0;
};
} // namespace KV::Data
