/*
 * Manages the ordered list of sides: adding, removing and labelling them, moving tracks between
 * them, and releasing their memory. Sides are addressed by their position, so removing one shifts
 * the indices and labels of those behind it. Moves between sides first work out the resulting
 * loads and have KvProjectCapacity verify them, then change the sides. Releasing takes two steps:
 * chooseSidesToRelease only names the sides, and releaseSides frees their data.
 */
#include "Components/ProjectData/KvProjectData.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "Components/ProjectData/KvProjectCapacity.h"
#include "Components/ProjectData/Sides/KvSideMemoryBudget.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Data
{
namespace
{
constexpr int side_limit_item = 7;

// Index 0 gives "A", index 2 gives "C".
juce::String labelFor(int side_index)
{
    return juce::String::charToString(static_cast<juce::juce_wchar>('A' + side_index));
}

// The side limit as configured now; every call reads it again.
int maximumSides()
{
    const auto* item = KV::Config::findConfigItem<side_limit_item>();
    KV_ASSERT(item != nullptr);
    // Falls back to four sides when the configuration item is not found.
    return item != nullptr ? item->get() : 4;
}
} // namespace

KvProjectData::KvProjectData() = default;

KvSide& KvProjectData::getSideRef(int index)
{
    KV_ASSERT(index < static_cast<int>(m_sides.size()));
    // Needs its own check because the assertion covers only the upper end; an index past the end
    // is left to at(), which throws the same exception type.
    if (index < 0)
        throw std::out_of_range("KvProjectData::getSideRef: index " + std::to_string(index));
    return m_sides.at(static_cast<std::size_t>(index));
}

const KvSide& KvProjectData::getSideRefConst(int index) const
{
    KV_ASSERT(index < static_cast<int>(m_sides.size()));
    if (index < 0)
        throw std::out_of_range("KvProjectData::getSideRefConst: index " + std::to_string(index));
    return m_sides.at(static_cast<std::size_t>(index));
}

// At the limit nothing is added and the caller gets the existing last side, so only the side count
// tells the two cases apart. Adding may reallocate the list, which invalidates references to sides
// obtained earlier.
KvSide& KvProjectData::addSide()
{
    if (getNumSides() < maximumSides())
    {
        m_sides.push_back(KvSide());
        // The new side is already counted here, hence the minus one: the third side gets index 2,
        // "C".
        m_sides.back().setLabel(labelFor(getNumSides() - 1));
    }
    return m_sides.back();
}

std::int64_t KvProjectData::getSidesMemoryInUse() const
{
    std::int64_t bytes = 0;
    for (const auto& side : m_sides)
        bytes += side.getUsedMemorySize();
    return bytes;
}

std::vector<int> KvProjectData::chooseSidesToRelease(std::int64_t needed, const std::vector<int>& keep,
                                                     std::int64_t budget) const
{
    std::vector<KvSideMemoryBudget::Side> sides;
    for (int index = 0; index < getNumSides(); ++index)
    {
        const auto& side = m_sides[static_cast<std::size_t>(index)];
        const bool kept = std::find(keep.begin(), keep.end(), index) != keep.end();
        // The last field says whether the side may be released. Kept and pinned sides are still
        // listed, with their memory use, but marked as not releasable.
        sides.push_back({index, side.getUsedMemorySize(), side.getLastUse(), !kept && !side.isPinned()});
    }
    return KvSideMemoryBudget::chooseSidesToRelease(std::move(sides), needed, budget);
}

bool KvProjectData::writeSideDataFiles(const std::vector<int>& sides, const juce::File& folder) const
{
    bool written = true;
    // The write stands before && so that it runs for each side even after an earlier one has
    // failed.
    for (const int index : sides)
        written = m_sides.at(static_cast<std::size_t>(index)).writeGrooveDataCopy(folder) && written;
    return written;
}

void KvProjectData::releaseSides(const std::vector<int>& sides, const juce::File& folder)
{
    for (const int index : sides)
    {
        auto& side = m_sides.at(static_cast<std::size_t>(index));
        // A side whose data file could not be written keeps its groove.
        static_cast<void>(side.moveGrooveDataOut(folder));
        // Audio and overviews are dropped whether or not the groove could be moved out.
        side.releaseTrackAudio();
        side.getOverviews().clear();
    }
}

void KvProjectData::removeSide(int index)
{
    KV_ASSERT(index < static_cast<int>(m_sides.size()));
    if (m_sides.size() < 2 || index < 0 || index >= getNumSides())
        return;
    m_sides.erase(m_sides.begin() + index);
    // Removing "B" from "A", "B", "C" leaves the former "C" at index 1, so it becomes "B".
    for (int i = 0; i < getNumSides(); ++i)
        m_sides[static_cast<std::size_t>(i)].setLabel(labelFor(i));
}

void KvProjectData::resetSides()
{
    m_sides.clear();
    m_sides.push_back(KvSide());
}

void KvProjectData::reset()
{
    // Silent, so no ProjectMetadataChanged message is posted; a caller that needs one must send
    // it.
    m_metadata.assignFrom(KvProjectMetadata(), true);
    m_sides.clear();
    addSide();
}

bool KvProjectData::isEmpty() const
{
    return std::none_of(m_sides.begin(), m_sides.end(), [](const KvSide& side) { return side.getTrackCount() > 0; });
}

void KvProjectData::moveTrack(int from_side_index, int from_track_index, int to_side_index, int to_track_index)
{
    KV_ASSERT(from_side_index < static_cast<int>(m_sides.size()));
    KV_ASSERT(to_side_index < static_cast<int>(m_sides.size()));
    KV_ASSERT(from_track_index < m_sides.at(static_cast<std::size_t>(from_side_index)).getTrackCount());

    auto& source = m_sides.at(static_cast<std::size_t>(from_side_index));
    auto& target = m_sides.at(static_cast<std::size_t>(to_side_index));
    if (from_side_index == to_side_index)
    {
        source.moveTrack(from_track_index, to_track_index);
        return;
    }

    // Refers into the source side's list, so the source must stay unchanged until the target holds
    // its copy.
    const KvTrack& track = source.getTrackRef(from_track_index);
    auto loads = KvProjectCapacity::measure(m_sides);
    // Only the track counts shift; the frames stay booked on the source side, which leaves the
    // project's total the same.
    loads[static_cast<std::size_t>(from_side_index)].tracks -= 1;
    loads[static_cast<std::size_t>(to_side_index)].tracks += 1;
    KvProjectCapacity::verify(loads);

    if (to_track_index < target.getTrackCount())
        target.insertTrack(to_track_index, track);
    else
        target.addTrack(track);
    // The copy on the target side still uses the master file.
    source.removeTrack(from_track_index, false);
}

void KvProjectData::moveTracksToSide(const juce::Array<KV::StateMachine::KvSideTrackIndex>& positions,
                                     KV::StateMachine::KvSideTrackIndex target)
{
    // Stays valid to the end, because tracks move but the list of sides itself is not resized.
    auto& target_side = m_sides.at(static_cast<std::size_t>(target.side_index));

    // Every position is checked before anything changes; a track named twice
    // is moved once.
    juce::Array<KV::StateMachine::KvSideTrackIndex> distinct;
    for (const auto& position : positions)
    {
        m_sides.at(static_cast<std::size_t>(position.side_index)).getTrackRefConst(position.track_index);
        distinct.addIfNotAlreadyThere(position);
    }

    // The sides as they will be: checked before anything changes.
    auto loads = KvProjectCapacity::measure(m_sides);
    for (const auto& position : distinct)
    {
        // A track already on the target side is taken off and added again, so it leaves that
        // side's count unchanged.
        loads[static_cast<std::size_t>(position.side_index)].tracks -= 1;
        loads[static_cast<std::size_t>(target.side_index)].tracks += 1;
    }
    KvProjectCapacity::verify(loads);

    // Copies of the moved tracks in the order given; the insertion point
    // counts only the target side's tracks that stay before it.
    std::vector<KvTrack> moving;
    moving.reserve(static_cast<std::size_t>(distinct.size()));
    int before_target = 0;
    for (const auto& position : distinct)
    {
        const auto& source = m_sides.at(static_cast<std::size_t>(position.side_index));
        moving.push_back(source.getTrackRefConst(position.track_index));
        // With tracks 0 to 4, moving 1 and 4 to target index 3 counts only track 1. The block then
        // goes in at 3 - 1 = 2, giving 0, 2, 1, 4, 3.
        if (position.side_index == target.side_index && position.track_index < target.track_index)
            ++before_target;
    }

    // Remove the originals, highest track index first, so lower indices of
    // each side stay valid; then the side never holds more than it will.
    // Master files stay: the copies use them.
    auto originals = distinct;
    // Sorting by track index alone is enough, although sides are mixed, since removing a track
    // shifts indices on its own side only.
    std::stable_sort(originals.begin(), originals.end(),
                     [](const auto& a, const auto& b) { return a.track_index > b.track_index; });
    for (const auto& position : originals)
        m_sides.at(static_cast<std::size_t>(position.side_index)).removeTrack(position.track_index, false);

    // The track count is read after the removals. A target index beyond the end therefore appends
    // the block, and one below 0 puts it first.
    int insert_at = std::clamp(target.track_index - before_target, 0, target_side.getTrackCount());
    for (const auto& track : moving)
        target_side.insertTrack(insert_at++, track);

    // Renumbers the order keys of the target side from 0 to match the new list positions.
    auto& tracks = target_side.getTracksRef();
    for (std::size_t place = 0; place < tracks.size(); ++place)
        tracks[place].setOrderKey(static_cast<int>(place));
}
} // namespace KV::Data
