#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Components/ProjectData/Issues/KvIssueContainer.h"
#include "Components/ProjectData/Sides/KvSideGrooveStore.h"
#include "Components/ProjectData/Sides/KvSideMetadata.h"
#include "Components/ProjectData/Sides/KvSideOverviews.h"
#include "Components/ProjectData/Tracks/KvMasterFileRead.h"
#include "Components/ProjectData/Tracks/KvStereoBuffer.h"
#include "Components/ProjectData/Tracks/KvTrack.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"
#include "SignalProcessing/Analysis/KvAnalysisBuffer.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"

namespace KV::Data
{
// One side of the record being cut: its metadata (label, AudioSampleCount,
// UsedCapacity), its tracks in playing order, the effects of the whole side,
// and what groove processing made of it: the groove, the analysis records,
// the issues and the analog-preview audio.
//
// The track operations keep AudioSampleCount equal to the sum of the tracks'
// SampleCount. A side has no lock of its own: callers hold the project-data
// lock (write for changes, read for reading).
class KvSide
{
public:
    using TrackList = std::vector<KvTrack>;

    // Tracks a side holds at most, far more than any record side carries: an
    // audio file whose cue markers would make more is refused.
    static constexpr int max_track_count = 999;

    KvSide() = default;
    // Copies everything; the effects copy shares the effect records.
    KvSide(const KvSide& other) = default;
    // Copies the metadata and the preview audio, moves the rest.
    KvSide(KvSide&& other) = default;
    KvSide& operator=(const KvSide& other) = default;
    // Metadata values go through their setters; the preview audio is copied.
    KvSide& operator=(KvSide&& other) = default;
    ~KvSide() = default;

    KvSideMetadata& getMetadataRef() noexcept { return m_metadata; }
    const KvSideMetadata& getMetadataRefConst() const noexcept { return m_metadata; }

    juce::String getLabel() const;
    void setLabel(const juce::String& label);

    int getTrackCount() const noexcept { return static_cast<int>(m_tracks.size()); }
    TrackList& getTracksRef() noexcept { return m_tracks; }
    const TrackList& getTracksRefConst() const noexcept { return m_tracks; }
    // Both report an index outside the list and throw std::out_of_range.
    KvTrack& getTrackRef(int index);
    const KvTrack& getTrackRefConst(int index) const;

    // Append / insert a copy (0 <= index <= count, else std::out_of_range)
    // and add its SampleCount to AudioSampleCount.
    KvTrack& addTrack(const KvTrack& track);
    KvTrack& insertTrack(int index, const KvTrack& track);
    // Removes the track (std::out_of_range for an index outside the list,
    // before any change) and subtracts its SampleCount. With
    // delete_unused_master_file, its master file is deleted when no other
    // track uses it: neither on this side nor on any side of the project.
    void removeTrack(int index, bool delete_unused_master_file);
    // Removes every track (deleting unused master files) and sets
    // AudioSampleCount to 0.
    void removeAllTracks();
    // Moves the track at from_index into the gap before the track that stood
    // at to_index (to_index == count: the end). Indices outside the bounds
    // are reported and change nothing.
    void moveTrack(int from_index, int to_index);

    KvAudioEffectsContainer& getEffectsContainerRef() noexcept { return m_effects; }
    const KvAudioEffectsContainer& getEffectsContainerRefConst() const noexcept { return m_effects; }
    void setEffectsContainer(const KvAudioEffectsContainer& effects);

    KvIssueContainer& getIssueContainerRef() noexcept { return m_issues; }
    const KvIssueContainer& getIssueContainerRefConst() const noexcept { return m_issues; }
    void clearIssues();

    // The only way to the groove and the preview: a side that is out of
    // memory reads them back from its data file first (the caller holds the
    // project-data lock; raises the file error when the file is unreadable).
    KvGrooveBuffer& getGrooveBufferRef();
    const KvGrooveBuffer& getGrooveBufferRefConst() const;
    KvStereoBuffer& getPreviewBufferRef();
    const KvStereoBuffer& getPreviewBufferRefConst() const;
    // Sizes only, never bringing anything back (for the message thread).
    int getGrooveSampleCount() const noexcept { return m_groove_store.getGrooveSampleCount(); }
    int getPreviewSampleCount() const noexcept { return m_groove_store.getPreviewSampleCount(); }
    KvAnalysisBuffer& getAnalysisBufferRef() noexcept { return m_analysis_buffer; }
    const KvAnalysisBuffer& getAnalysisBufferRefConst() const noexcept { return m_analysis_buffer; }

    // Writes groove and preview to a data file in `folder` and frees their
    // memory; analysis, issues and tracks stay. Caller holds the project-data
    // write lock. A failed write keeps the data in memory, is reported and
    // returns false.
    bool moveGrooveDataOut(const juce::File& folder);
    // Writes the data file but keeps the data in memory, so that the side
    // can leave memory later without a write (a read lock suffices).
    bool isGrooveDataInMemory() const noexcept { return m_groove_store.isInMemory(); }
    bool writeGrooveDataCopy(const juce::File& folder) const;
    // Frees the tracks' audio that can be read again from their master files
    // (the accessors read it back). Caller holds the project-data write lock.
    void releaseTrackAudio();
    // Brings groove, preview and track audio back at once, the tracks' audio
    // on other cores while the groove is read, telling the monitor (if any) of
    // the bytes read. Stopped: the monitor asked to stop. Lost: the groove's
    // data file was gone or damaged; the side keeps its tracks and analysis,
    // its groove and preview are empty and wasGrooveDataLost() says so until
    // the side is laid out again. A master file refused raises its error,
    // naming the track and this side given what the side is brought back
    // for. Never on the message thread.
    KvSideGrooveStore::LoadResult bringDataBack(KvSideLoadMonitor* monitor = nullptr,
                                                std::optional<KvMasterFileRead::Purpose> purpose = {}) const;
    bool wasGrooveDataLost() const noexcept { return m_groove_store.wasLost(); }
    // Groove, preview and every track's audio are in memory.
    bool isDataInMemory() const noexcept;
    // Bytes of groove, preview, analysis records and track audio once all of
    // them are back in memory.
    std::int64_t getMemorySizeWhenBack() const;
    // Bytes still to come back: what bringDataBack() adds to memory.
    std::int64_t getMemorySizeToBringBack() const;
    // Bytes still to come into memory for the side to be shown: its data back
    // and the waveform overviews it does not keep made.
    std::int64_t getMemorySizeToShow() const;
    // When the side was last in use (current, played, exported): a larger
    // value is more recent. The memory budget sends the least recent out first.
    std::uint64_t getLastUse() const noexcept { return m_use.last_use.load(std::memory_order_relaxed); }
    void markUsed() const noexcept;
    // A pinned side (being exported) never leaves memory.
    void pin() const noexcept { ++m_use.pins; }
    void unpin() const noexcept { --m_use.pins; }
    bool isPinned() const noexcept { return m_use.pins.load() > 0; }
    // Drops groove and preview wherever they are.
    void clearGrooveData() { m_groove_store.clear(); }
    // Drops the groove only, without reading it back: a new layout replaces
    // it, in the old groove's memory when that is still there. Returns the
    // side's old data file for the caller to remove (see KvSideGrooveStore).
    [[nodiscard]] juce::File discardGroove() { return m_groove_store.discardGroove(); }

    // Bytes of groove, preview, analysis records (44 each), track audio and
    // the waveform overviews kept.
    std::int64_t getUsedMemorySize() const;

    // The waveform overviews made of the side; made under the read lock.
    KvSideOverviews& getOverviews() const noexcept { return m_overviews; }

    const juce::Uuid& getUuid() const noexcept { return m_uuid; }

private:
    // Belongs to the side in memory, not to its value; kept when the side
    // moves in its list.
    struct MemoryUse
    {
        MemoryUse() = default;
        MemoryUse(const MemoryUse& other) noexcept : last_use(other.last_use.load()), pins(other.pins.load()) {}
        MemoryUse& operator=(const MemoryUse& other) noexcept
        {
            last_use = other.last_use.load();
            pins = other.pins.load();
            return *this;
        }
        std::atomic<std::uint64_t> last_use{0};
        std::atomic<int> pins{0};
    };

    juce::File grooveDataFile(const juce::File& folder) const;
    // Bytes of groove, preview, analysis records and track audio in memory now.
    std::int64_t getDataMemorySize() const;
    void addToAudioSampleCount(int delta);
    // Whether a track other than the one at `index` uses the master file
    // name: on this side, or on any side of the registered project.
    bool isMasterFileUsedElsewhere(int index, const juce::String& name) const;

    juce::Uuid m_uuid;
    KV_DATA_CLASS_BEGIN(SideData);
    KvSideMetadata m_metadata;
    KvAudioEffectsContainer m_effects;
    KvIssueContainer m_issues;
    KV_DATA_CLASS_END(SideData);
    TrackList m_tracks;
    KvSideGrooveStore m_groove_store;
    KvAnalysisBuffer m_analysis_buffer;
    mutable KvSideOverviews m_overviews;
    mutable MemoryUse m_use;
};
} // namespace KV::Data
