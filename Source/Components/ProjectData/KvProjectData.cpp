#include "Components/ProjectData/KvProjectData.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Data
{
namespace
{
constexpr int side_limit_item = 7;

juce::String labelFor(int side_index)
{
    return juce::String::charToString(static_cast<juce::juce_wchar>('A' + side_index));
}

// The side limit as configured now; every call reads it again.
int maximumSides()
{
    const auto* item = KV::Config::findConfigItem<side_limit_item>();
    KV_ASSERT(item != nullptr);
    return item != nullptr ? item->get() : 4;
}
} // namespace

KvProjectData::KvProjectData() = default;

KvSide& KvProjectData::getSideRef(int index)
{
    KV_ASSERT(index < static_cast<int>(m_sides.size()));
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

KvSide& KvProjectData::addSide()
{
    if (getNumSides() < maximumSides())
    {
        m_sides.push_back(KvSide());
        m_sides.back().setLabel(labelFor(getNumSides() - 1));
    }
    return m_sides.back();
}

void KvProjectData::removeSide(int index)
{
    KV_ASSERT(index < static_cast<int>(m_sides.size()));
    if (m_sides.size() < 2 || index < 0 || index >= getNumSides())
        return;
    m_sides.erase(m_sides.begin() + index);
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

    const KvTrack& track = source.getTrackRef(from_track_index);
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
    auto& target_side = m_sides.at(static_cast<std::size_t>(target.side_index));

    // Every position is checked before anything changes; a track named twice
    // is moved once.
    juce::Array<KV::StateMachine::KvSideTrackIndex> distinct;
    for (const auto& position : positions)
    {
        m_sides.at(static_cast<std::size_t>(position.side_index)).getTrackRefConst(position.track_index);
        distinct.addIfNotAlreadyThere(position);
    }

    // Copy the tracks of other sides to the end of the target side; `moved`
    // then names every moved track by its place on the target side.
    auto moved = distinct;
    for (auto& position : moved)
    {
        if (position.side_index == target.side_index)
            continue;
        const auto& source = m_sides.at(static_cast<std::size_t>(position.side_index));
        target_side.addTrack(source.getTrackRefConst(position.track_index));
        position = {target.side_index, target_side.getTrackCount() - 1};
    }

    // Remove the originals, highest track index first, so lower indices of
    // each side stay valid. Master files stay: the copies use them.
    auto originals = distinct;
    std::stable_sort(originals.begin(), originals.end(),
                     [](const auto& a, const auto& b) { return a.track_index > b.track_index; });
    for (const auto& position : originals)
        if (position.side_index != target.side_index)
            m_sides.at(static_cast<std::size_t>(position.side_index)).removeTrack(position.track_index, false);

    // The new order: the tracks that stay, with the moved ones as one block
    // at the insertion point.
    const int count = target_side.getTrackCount();
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<std::size_t>(i)] = i;
    if (!moved.isEmpty())
    {
        std::vector<int> moving;
        int before_target = 0;
        for (const auto& position : moved)
        {
            moving.push_back(position.track_index);
            if (position.track_index < target.track_index)
                ++before_target;
        }
        std::erase_if(order, [&moving](int index) { return std::find(moving.begin(), moving.end(), index) != moving.end(); });
        const int insert_at = std::clamp(target.track_index - before_target, 0, static_cast<int>(order.size()));
        order.insert(order.begin() + insert_at, moving.begin(), moving.end());
    }

    auto& tracks = target_side.getTracksRef();
    for (std::size_t place = 0; place < order.size() && place < tracks.size(); ++place)
        tracks[static_cast<std::size_t>(order[place])].setOrderKey(static_cast<int>(place));
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const KvTrack& a, const KvTrack& b) { return a.getOrderKey() < b.getOrderKey(); });
}
} // namespace KV::Data
