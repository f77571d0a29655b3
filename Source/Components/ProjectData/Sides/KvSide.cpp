/*
 * Keeps a side's track list and its sample count in step, and brings the side's bulky data into
 * and out of memory. Adding, inserting and removing tracks go through one clamped count update,
 * while moving a track only reorders the list. Groove and preview live in the groove store and
 * each track looks after its own audio; the load and size methods here combine the two. The side
 * takes no lock itself, so callers must already hold the project-data lock.
 */
#include "Components/ProjectData/Sides/KvSide.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Infrastructure/Threading/KvParallelChunks.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/KvUtf8Text.h"

namespace KV::Data
{
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

namespace
{
// Size of one analysis record as the memory estimate counts it.
constexpr std::int64_t analysis_record_bytes = 44;

void throwOutOfRange(const char* what, int index)
{
    throw std::out_of_range(std::string(what) + ": index " + std::to_string(index));
}
} // namespace

juce::String KvSide::getLabel() const
{
    return KV::Util::KvUtf8Text::toText(m_metadata.m_side_label.get());
}

void KvSide::setLabel(const juce::String& label)
{
    m_metadata.m_side_label.set(label.toStdString(), ChangeOptions::SendNotification, ChangeSource::Setter);
}

KvTrack& KvSide::getTrackRef(int index)
{
    KV_ASSERT(index < static_cast<int>(m_tracks.size()));
    // at() already refuses an index past the end. A negative one is caught before the cast, which
    // would turn -1 into a huge size_t and lose the real number for the message.
    if (index < 0)
        throwOutOfRange("KvSide::getTrackRef", index);
    return m_tracks.at(static_cast<std::size_t>(index));
}

const KvTrack& KvSide::getTrackRefConst(int index) const
{
    KV_ASSERT(index >= 0 && index < static_cast<int>(m_tracks.size()));
    if (index < 0)
        throwOutOfRange("KvSide::getTrackRefConst", index);
    return m_tracks.at(static_cast<std::size_t>(index));
}

// Removal passes a negative delta. For example, 2147483000 plus 1000 is summed in 64 bits and
// stored as 2147483647. Once the clamp has acted, later subtractions no longer lead back to the
// true sum.
void KvSide::addToAudioSampleCount(int delta)
{
    // Kept inside the value's type instead of wrapping round.
    const std::int64_t sum = static_cast<std::int64_t>(m_metadata.m_audio_sample_count.get()) + delta;
    const auto count = static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                                                  std::numeric_limits<int>::max()));
    m_metadata.m_audio_sample_count.set(count, ChangeOptions::SendNotification, ChangeSource::Assignment);
}

KvTrack& KvSide::addTrack(const KvTrack& track)
{
    m_tracks.push_back(track);
    addToAudioSampleCount(track.getSampleCount());
    return m_tracks.back();
}

KvTrack& KvSide::insertTrack(int index, const KvTrack& track)
{
    if (index < 0 || index > getTrackCount())
        throwOutOfRange("KvSide::insertTrack", index);
    // Copy first: `track` may be one of this side's tracks.
    const KvTrack copy(track);
    // An index equal to the count appends. The insertion may shift or reallocate the list, so
    // references to tracks taken earlier must not be used afterwards.
    m_tracks.insert(m_tracks.begin() + index, copy);
    addToAudioSampleCount(copy.getSampleCount());
    return m_tracks[static_cast<std::size_t>(index)];
}

// Leaves out the removed track by address, not by name, so a second track with the same file still
// counts as a user. The index must have been checked by the caller. Without a registered project
// handler, only this side's tracks decide.
bool KvSide::isMasterFileUsedElsewhere(int index, const juce::String& name) const
{
    const KvTrack* const removed = &m_tracks[static_cast<std::size_t>(index)];
    for (const auto& track : m_tracks)
        if (&track != removed && track.getMasterFileName() == name)
            return true;

    // A track moved to another side keeps using the file.
    if (!InterfaceManager().hasInterface<KV::ProjectHandling::KvIProjectHandler>())
        return false;
    // The caller holds the write lock for this removal.
    const KvProjectData& project = KV::ProjectHandling::KvProjectDataUnlockedAccess().getProjectDataConst();
    // This side is met again here when it belongs to the project, so the track being removed has
    // to be left out a second time.
    for (const auto& side : project.getSidesRefConst())
        for (const auto& track : side.getTracksRefConst())
            if (&track != removed && track.getMasterFileName() == name)
                return true;
    return false;
}

void KvSide::removeTrack(int index, bool delete_unused_master_file)
{
    if (index < 0 || index >= getTrackCount())
        throwOutOfRange("KvSide::removeTrack", index);

    auto& track = m_tracks[static_cast<std::size_t>(index)];
    // Name and count are copied before the erase, after which the reference no longer denotes the
    // removed track.
    const juce::String name = track.getMasterFileName();
    const int count = track.getSampleCount();
    // Done while the track is still in the list, because the search finds it by index. The search
    // is skipped when the file is to stay.
    if (delete_unused_master_file && !isMasterFileUsedElsewhere(index, name))
        track.deleteMasterFile();

    m_tracks.erase(m_tracks.begin() + index);
    addToAudioSampleCount(-count);
}

void KvSide::removeAllTracks()
{
    // Going from the end keeps the remaining indices valid. If two tracks share a master file, the
    // first removal keeps it because the other still uses it, and the second deletes it unless a
    // track elsewhere in the project needs it.
    for (int i = getTrackCount() - 1; i >= 0; --i)
        removeTrack(i, true);
    // Set outright, since the subtractions need not end at 0 if the count was clamped or did not
    // match the tracks.
    m_metadata.m_audio_sample_count.set(0, ChangeOptions::SendNotification, ChangeSource::Assignment);
}

void KvSide::moveTrack(int from_index, int to_index)
{
    const int count = getTrackCount();
    // to_index names a gap, not a track, so it may equal the count while from_index may not.
    const bool inside = from_index >= 0 && from_index < count && to_index >= 0 && to_index <= count;
    KV_ASSERT(from_index >= 0 && from_index < static_cast<int>(m_tracks.size()) && to_index >= 0 &&
              to_index <= static_cast<int>(m_tracks.size()));
    // The gaps at from_index and from_index + 1 lie on either side of the track itself, so neither
    // moves it.
    if (!inside || to_index == from_index || to_index == from_index + 1)
        return;

    const auto from = m_tracks.begin() + from_index;
    // With tracks A B C D, moving 3 to 1 rotates the last three into A D B C. Moving 0 to 3
    // rotates the first three into B C A D, so the track ends at index to_index - 1.
    if (to_index < from_index)
        std::rotate(m_tracks.begin() + to_index, from, from + 1);
    else
        std::rotate(from, from + 1, m_tracks.begin() + to_index);
}

void KvSide::setEffectsContainer(const KvAudioEffectsContainer& effects)
{
    if (&effects != &m_effects)
        m_effects = effects;
}

void KvSide::clearIssues()
{
    m_issues = KvIssueContainer();
}

KvGrooveBuffer& KvSide::getGrooveBufferRef()
{
    return m_groove_store.groove();
}

const KvGrooveBuffer& KvSide::getGrooveBufferRefConst() const
{
    return m_groove_store.groove();
}

KvStereoBuffer& KvSide::getPreviewBufferRef()
{
    return m_groove_store.preview();
}

const KvStereoBuffer& KvSide::getPreviewBufferRefConst() const
{
    return m_groove_store.preview();
}

bool KvSide::moveGrooveDataOut(const juce::File& folder)
{
    // The name depends only on the side's id and the folder, so this and writeGrooveDataCopy
    // address the same file for one folder.
    return m_groove_store.moveOut(grooveDataFile(folder));
}

bool KvSide::writeGrooveDataCopy(const juce::File& folder) const
{
    return m_groove_store.writeCopy(grooveDataFile(folder));
}

void KvSide::releaseTrackAudio()
{
    for (auto& track : m_tracks)
        track.releaseAudio();
}

KvSideGrooveStore::LoadResult KvSide::bringDataBack(KvSideLoadMonitor* monitor,
                                                    std::optional<KvMasterFileRead::Purpose> purpose) const
{
    using LoadResult = KvSideGrooveStore::LoadResult;
    // Built once and lent to each track load by pointer, so the label is not fetched again for
    // every track. Without a purpose the loads get a null pointer.
    const std::optional<KvMasterFileRead> read =
        purpose ? std::optional<KvMasterFileRead>(KvMasterFileRead{*purpose, getLabel()}) : std::nullopt;
    // Both results are atomic because the items may run on different threads. Only item 0 sets
    // groove, while any track may set stopped.
    std::atomic<LoadResult> groove{LoadResult::Loaded};
    std::atomic<bool> stopped{false};
    // Item 0 is the groove and preview, item i the audio of track i - 1.
    KV::Threading::KvParallelChunks::run(static_cast<std::int64_t>(m_tracks.size()) + 1, 1,
                                         [&](std::int64_t begin, std::int64_t end, bool) {
                                             for (auto item = begin; item < end; ++item)
                                             {
                                                 if (item == 0)
                                                     groove = m_groove_store.load(monitor);
                                                 else if (!m_tracks[static_cast<std::size_t>(item - 1)].loadAudio(
                                                              monitor, read ? &*read : nullptr))
                                                     stopped = true;
                                             }
                                         });
    // A stop outranks a lost groove, since some track audio may then still be absent.
    if (stopped.load() || groove.load() == LoadResult::Stopped)
        return LoadResult::Stopped;
    return groove.load();
}

// A side without tracks depends on the groove store alone.
bool KvSide::isDataInMemory() const noexcept
{
    return m_groove_store.isInMemory()
           && std::all_of(m_tracks.begin(), m_tracks.end(), [](const KvTrack& track) { return track.isAudioInMemory(); });
}

// At 44 bytes each, 1000 analysis records add 44000. getDataMemorySize counts them the same way,
// so they cancel out in getMemorySizeToBringBack.
std::int64_t KvSide::getMemorySizeWhenBack() const
{
    std::int64_t bytes = m_groove_store.getMemorySizeWhenBack() + analysis_record_bytes * m_analysis_buffer.size();
    for (const auto& track : m_tracks)
        bytes += track.getAudioMemorySizeWhenBack();
    return bytes;
}

void KvSide::markUsed() const noexcept
{
    // One counter serves all sides, so separate calls never get the same number. The first is 1,
    // which leaves 0 for a side never marked. The relaxed store is enough because the number
    // guards no other data.
    static std::atomic<std::uint64_t> s_uses{0};
    m_use.last_use.store(++s_uses, std::memory_order_relaxed);
}

juce::File KvSide::grooveDataFile(const juce::File& folder) const
{
    // Named by the side's own id: nothing from a file or a user reaches the path.
    return folder.getChildFile("side-" + m_uuid.toString() + ".data");
}

std::int64_t KvSide::getDataMemorySize() const
{
    std::int64_t bytes = m_groove_store.getUsedMemorySize() + analysis_record_bytes * m_analysis_buffer.size();
    for (const auto& track : m_tracks)
        bytes += track.getSizeInBytes();
    return bytes;
}

std::int64_t KvSide::getMemorySizeToBringBack() const
{
    return getMemorySizeWhenBack() - getDataMemorySize();
}

std::int64_t KvSide::getMemorySizeToShow() const
{
    const std::int64_t overviews = KvSideOverviews::getMemorySizeOfAll(
        std::max(0, m_metadata.m_audio_sample_count.get()), std::max(0, getPreviewSampleCount()));
    // With 10 MB of overviews needed and 4 MB kept, 6 MB is added. With 12 MB kept the difference
    // is held at 0, so surplus overviews do not hide data still to come back.
    return getMemorySizeToBringBack() + std::max<std::int64_t>(0, overviews - m_overviews.getMemorySize());
}

std::int64_t KvSide::getUsedMemorySize() const
{
    // Overviews are added here and not in getDataMemorySize, where they would wrongly lower the
    // size still to bring back.
    return getDataMemorySize() + m_overviews.getMemorySize();
}
} // namespace KV::Data
