#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <vector>

#include "Components/ProjectData/Metadata/KvProjectMetadata.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"
#include "Infrastructure/StateMachine/KvSideTrackIndex.h"

namespace KV::Data
{
// The project: its metadata and its record sides in order. Sides are labelled
// "A", "B", ... in side order when sides are added or removed. After
// construction, reset and resetSides the project holds exactly one side, and
// removeSide never removes the last one.
//
// No lock of its own: callers hold the project-data lock (write access for
// the changing operations and for writes through the references).
class KvProjectData
{
public:
    using SideList = std::vector<KvSide>;

    // Default metadata (needs the text translation service) and one side "A".
    KvProjectData();
    KvProjectData(const KvProjectData& other) = default;
    KvProjectData& operator=(const KvProjectData& other) = default;
    ~KvProjectData() = default;

    KvProjectMetadata& getMetadataRef() noexcept { return m_metadata; }
    const KvProjectMetadata& getMetadataRefConst() const noexcept { return m_metadata; }

    int getNumSides() const noexcept { return static_cast<int>(m_sides.size()); }
    SideList& getSidesRef() noexcept { return m_sides; }
    const SideList& getSidesRefConst() const noexcept { return m_sides; }
    // An index outside the list is reported (when not below 0) and throws
    // std::out_of_range.
    KvSide& getSideRef(int index);
    const KvSide& getSideRefConst(int index) const;

    // Appends a side labelled by its position unless the side limit
    // (configuration item 7) is reached; returns the last side.
    KvSide& addSide();
    // Removes the side unless it is the only one or the index is outside the
    // list (reported when not below 0), then relabels all sides "A", "B", ...
    void removeSide(int index);
    // One default side labelled "A"; the metadata stays.
    void resetSides();

    // Moves one track within a side or to another side; the master file stays.
    void moveTrack(int from_side_index, int from_track_index, int to_side_index, int to_track_index);
    // Moves the tracks at `positions` to target's side and places them, in
    // the order of `positions`, as one block before the track that stood at
    // target's track index (counted in that side's list before the move).
    void moveTracksToSide(const juce::Array<KV::StateMachine::KvSideTrackIndex>& positions,
                          KV::StateMachine::KvSideTrackIndex target);

    // Bytes the sides' groove, preview, analysis and tracks' audio hold in memory now.
    std::int64_t getSidesMemoryInUse() const;
    // The sides that must send their data out, least recently used first, so
    // that `needed` more bytes fit `budget`: never one in `keep`, never a
    // pinned one (see KvSideMemoryBudget).
    std::vector<int> chooseSidesToRelease(std::int64_t needed, const std::vector<int>& keep, std::int64_t budget) const;
    // Writes the data files these sides still lack, keeping their data in
    // memory (a read lock suffices); false when a write failed (reported).
    bool writeSideDataFiles(const std::vector<int>& sides, const juce::File& folder) const;
    // These sides send their groove and preview to data files in `folder` (no
    // write for a side whose file is still current) and free the memory,
    // their tracks' audio too (the master files hold it) and their waveform
    // overviews. Caller holds the project-data write lock.
    void releaseSides(const std::vector<int>& sides, const juce::File& folder);

    // New default metadata without message and one side labelled "A".
    void reset();
    // True when no side holds a track.
    bool isEmpty() const;

private:
    KV_DATA_CLASS_BEGIN(ProjectData);
    KvProjectMetadata m_metadata;
    SideList m_sides{KvSide()};
    KV_DATA_CLASS_END(ProjectData);
};
} // namespace KV::Data
