/*
 * Exercises deletion, shuffling and effect changes on the tracks of the running application, once
 * for each data set. Deletions go through messages: an item is selected, the removal is posted,
 * and the test waits until the project has changed and come to rest. Effect values are written
 * straight into the tracks under the project write lock, and a message then tells the listeners.
 * That lock has to be released before any wait for a message, since the listeners read the project
 * themselves.
 */
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_TrackProcessing.h"

#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Components/ProjectData/Tracks/KvTrack.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadSelectItem.h"
#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvAutomatedTestStatusLineHandler.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCases/TestPrePostSteps.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddFiles.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddSides.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandNewProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandShuffleTracks.h"
#include "Test/Utilities/KvTestVerify.h"

#include <cstddef>
#include <string>

namespace KV::Test::AutomatedTest
{
namespace
{
using KV::Messaging::KvMessageId;
using KV::Messaging::TrackSectionItemType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using KV::Test::Util::KvTestVerify;
using units::KV::level::pseudo_dB_t;

using KvTrackProcessingMessageSelectItem = KV::Messaging::KvMessage<KvMessageId::SelectItem, KV::Messaging::KvMessagePayloadSelectItem>;
using KvTrackProcessingMessageRemoveSelectedItems =
    KV::Messaging::KvMessage<KvMessageId::RemoveSelectedItems, KV::Messaging::KvMessageEmptyPayload>;
using KvTrackProcessingMessageEffectSettingsChanged =
    KV::Messaging::KvMessage<KvMessageId::EffectSettingsChanged, KV::Messaging::KvMessageEmptyPayload>;

constexpr int kvTrackProcessingTimeoutMs = KvAutomatedTestHelper::DefaultTimeoutMs;

template <class TValue>
double kvTrackProcessingToDouble(const TValue& value)
{
    // The template keyword is required because the type of value depends on TValue; without it the
    // < would be read as a comparison.
    return value.template to<double>();
}

// The item set to f scaled to its own span (not offset by its minimum),
// through its assignment; the range refuses what lies outside.
template <class TItem>
void kvTrackProcessingAssignScaled(TItem& item, int f)
{
    using T = typename TItem::ValueType;
    // Only the width of the range counts: for a range of 20 to 20020 the span is 20000, so f at
    // half of FilterSweepEnd gives 10000 and f = 0 gives 0.
    const double span = kvTrackProcessingToDouble(item.getMaximum()) - kvTrackProcessingToDouble(item.getMinimum());
    item = T(static_cast<double>(f) * span / static_cast<double>(KvAutomatedTestCases_TrackProcessing::FilterSweepEnd));
}
} // namespace

KvAutomatedTestCases_TrackProcessing::KvAutomatedTestCases_TrackProcessing()
    : KvAutomatedTestCasesBase(TestCasesId::TrackProcessing)
{
}

// Each data set goes through all six tests in this order; an empty list runs none of them.
void KvAutomatedTestCases_TrackProcessing::run(std::shared_ptr<KvTestExecutionParameters> parameters)
{
    for (const auto& data : parameters->m_test_data)
    {
        testDeleteTracksBackward(data);
        testDeleteTracksForward(data);
        testAddAndDeleteSides(data);
        testShuffleTracks(data);
        testEffectGain(data);
        testEffects(data);
    }
}

// ---- Deleting tracks and sides ----

void KvAutomatedTestCases_TrackProcessing::selectItem(int type, int side, int track)
{
    // Returns only after the selection has been processed, so that a removal posted next acts on
    // this item and not on an earlier one. The type is a TrackSectionItemType passed as an int,
    // and a side is selected with -1 as its track.
    const int send_id = KV::Messaging::KvMessageHandler::postMessageAsync(
        new KvTrackProcessingMessageSelectItem(static_cast<TrackSectionItemType>(type), side, track));
    m_helper->waitForMessagesProcessed(send_id);
}

// Needs a selection whose removal alters the number of tracks or sides. If neither changes, the
// first wait runs into its timeout and the check fails.
void KvAutomatedTestCases_TrackProcessing::removeSelectedItemsAndWait()
{
    // Read before the message is posted, because the removal runs asynchronously and could be over
    // before a later reading.
    const int tracks_before = m_helper->getNumFilesOfAllSides();
    const int sides_before = m_helper->getNumSides();
    KV::Messaging::KvMessageHandler::postMessageAsync(new KvTrackProcessingMessageRemoveSelectedItems());
    // Not the last event seen: a removal's events can all pass between two
    // readings. The state stays DiscLayout until this removal's transition
    // begins, and a side that lost its last track goes in an event of its own
    // afterwards. The next selection must find the tree as the removal left
    // it: wait until the project has changed, every event is processed and
    // the state machine rests.
    KvTestVerify::verify(m_helper->waitWhile(kvTrackProcessingTimeoutMs, 10, [&] {
        return m_helper->getNumFilesOfAllSides() == tracks_before && m_helper->getNumSides() == sides_before;
    }));
    KvTestVerify::verify(m_helper->waitForNoPendingEvents(kvTrackProcessingTimeoutMs));
    KvTestVerify::verify(m_helper->waitUntilIdle(kvTrackProcessingTimeoutMs));
}

// Deletes from the last track of the last side to the first of the first. Going backwards keeps
// the remaining indices valid: with three tracks, 2, 1 and 0 are removed in turn and none of those
// still to come has moved. It also lets the side count be read once, although sides may vanish on
// the way.
void KvAutomatedTestCases_TrackProcessing::testDeleteTracksBackward(KV::Test::Util::KvTestingDataFiles data)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    m_helper->fillSidesWithFiles(data, 2, 1);

    const int sides = m_helper->getNumSides();
    for (int side = sides - 1; side >= 0; --side)
    {
        const int tracks = m_helper->getNumFiles(side);
        for (int track = tracks - 1; track >= 0; --track)
        {
            selectItem(static_cast<int>(TrackSectionItemType::Track), side, track);
            removeSelectedItemsAndWait();
        }
    }

    KvTestVerify::verify(m_helper->waitWhile(kvTrackProcessingTimeoutMs, 100,
                                             [this] { return m_helper->getNumFilesOfAllSides() != 0; }));
}

// Gives the number of sides left when the side index rises by one while a side disappears in each
// round. From 5 sides, the rounds with index 0, 1 and 2 leave 4, 3 and 2, and index 3 is no longer
// below 2, so 2 remain: 5 - 6 / 2 = 2. From 4 sides, 4 - 5 / 2 = 2 with integer division. A single
// side stays even when it is empty.
int KvAutomatedTestCases_TrackProcessing::getSidesLeftAfterForwardDeletion(int sides)
{
    if (sides <= 1)
        return 1;
    return sides - (sides + 1) / 2;
}

void KvAutomatedTestCases_TrackProcessing::testDeleteTracksForward(KV::Test::Util::KvTestingDataFiles data)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    m_helper->fillSidesWithFiles(data, 255, 1);

    const int sides_before = m_helper->getNumSides();
    const int tracks_per_side = m_helper->getNumFiles(0);
    // The side count is read anew in each round and shrinks as sides are emptied, which is why the
    // loop ends about halfway.
    for (int side = 0; side < m_helper->getNumSides(); ++side)
    {
        const int tracks = m_helper->getNumFiles(side);
        for (int i = 0; i < tracks; ++i)
        {
            // Deletes from the front each time: after a removal the next track moves up to index
            // 0, and after the last track of a side the next side does. The loop's side index
            // serves only to read the number of tracks, which is the same for every side.
            selectItem(static_cast<int>(TrackSectionItemType::Track), 0, 0);
            removeSelectedItemsAndWait();
        }
    }

    // Every side was filled by the same pass of the set, so whole sides go:
    // the first half (rounded up) is deleted, the rest is left as it was.
    const int sides_left = getSidesLeftAfterForwardDeletion(sides_before);
    // With one side the loop empties it, so no track is left although the side remains. With 4
    // sides of 6 tracks, 2 sides and 12 tracks are expected.
    const int tracks_left = sides_before > 1 ? sides_left * tracks_per_side : 0;
    KvTestVerify::verify(m_helper->waitWhile(kvTrackProcessingTimeoutMs, 100, [&] {
        return m_helper->getNumSides() != sides_left || m_helper->getNumFilesOfAllSides() != tracks_left;
    }));

    // Clears the sides that the loop left filled.
    m_executor->runTest<KvTestCommandNewProject>();
    KvTestVerify::verify(m_helper->waitWhile(kvTrackProcessingTimeoutMs, 100,
                                             [this] { return m_helper->getNumFilesOfAllSides() != 0; }));
}

// Selects each side from last to first and calls the function, which may be empty, while that side
// is selected. The count is read once, and the order lets the function remove the selected side
// without shifting those still to come.
void KvAutomatedTestCases_TrackProcessing::forEachSideBackwards(const std::function<void(int side)>& function)
{
    const int sides = m_helper->getNumSides();
    for (int side = sides - 1; side >= 0; --side)
    {
        selectItem(static_cast<int>(TrackSectionItemType::Side), side, -1);
        if (function)
            function(side);
    }
    m_helper->waitUntilIdle(kvTrackProcessingTimeoutMs);
}

void KvAutomatedTestCases_TrackProcessing::testAddAndDeleteSides(KV::Test::Util::KvTestingDataFiles data)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    // The file gives the project a track to lose. One side is left at the end, so one of the
    // removals does not lower the side count, and removeSelectedItemsAndWait then depends on the
    // track count changing.
    m_executor->runTest<KvTestCommandAddFiles>(data.getFile());
    m_executor->runTest<KvTestCommandAddSides>();

    forEachSideBackwards(
        [this](int) { removeSelectedItemsAndWait(); });

    KvTestVerify::verify(
        m_helper->waitWhile(kvTrackProcessingTimeoutMs, 100, [this] { return m_helper->getNumSides() != 1; }));
}

// ---- Shuffling ----

void KvAutomatedTestCases_TrackProcessing::testShuffleTracks(KV::Test::Util::KvTestingDataFiles data)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    const auto files = data.getFiles();
    // Whole passes of the set are added, so the count can overshoot: with a target of 12 and 5
    // files it goes 5, 10, 15.
    while (m_helper->getNumFilesOfAllSides() < ShuffleTrackCount)
    {
        const int before = m_helper->getNumFilesOfAllSides();
        m_executor->runTest<KvTestCommandAddFiles>(files);
        // A pass that adds nothing would loop for ever.
        KvTestVerify::verify(m_helper->getNumFilesOfAllSides() > before);
        if (m_helper->getNumFilesOfAllSides() <= before)
            return;
    }
    // Taken after the last pass, since shuffling may move tracks between sides but must neither
    // lose nor add one.
    const int tracks = m_helper->getNumFilesOfAllSides();

    m_executor->runTest<KvTestCommandAddSides>();
    m_executor->runTest<KvTestCommandShuffleTracks>();

    KvTestVerify::verify(m_helper->getNumFilesOfAllSides() == tracks);
    // Adding sides fills the project up to its maximum, and the shuffle must not drop a side.
    KvTestVerify::verify(m_helper->getNumSides() == m_helper->getMaxNumSides());
}

// ---- Effects ----

std::vector<pseudo_dB_t> KvAutomatedTestCases_TrackProcessing::getGainSweepValues(pseudo_dB_t minimum, pseudo_dB_t maximum)
{
    std::vector<pseudo_dB_t> values;
    // Steps by 1.0 from the minimum. The maximum is included only if it lies a whole number of
    // steps away: -2 to 1 gives -2, -1, 0, 1, while -2.5 to 1 ends at 0.5. A minimum above the
    // maximum gives an empty list.
    for (double value = minimum.to<double>(); value <= maximum.to<double>(); value += 1.0)
        values.emplace_back(value);
    return values;
}

std::vector<int> KvAutomatedTestCases_TrackProcessing::getFilterSweepValues()
{
    std::vector<int> values;
    // The end itself is left out: an end of 100 with a step of 30 would give 0, 30, 60, 90.
    for (int f = 0; f < FilterSweepEnd; f += FilterSweepStep)
        values.push_back(f);
    return values;
}

// Does nothing when the container holds no gain effect. The caller must hold the project write
// lock.
void KvAutomatedTestCases_TrackProcessing::setGain(KV::Data::KvAudioEffectsContainer& effects, pseudo_dB_t gain)
{
    const auto effect = effects.getEffect<KV::Data::KvEffectId::Gain, KV::Data::KvAudioEffectGain>();
    if (effect)
        effect->AudioGain.set(gain, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                              Orlisk::Typewrapper::ChangeSource::Setter);
}

// Moves the slope one entry on in its pool, wrapping at the end: in a pool of three, index 2 is
// followed by (2 + 1) % 3 = 0. A current value that is not in the pool leads to the first entry,
// and an empty pool leaves the slope as it is.
void KvAutomatedTestCases_TrackProcessing::selectNextPoolValue(KV::Data::KvEffectSlope& slope)
{
    const auto& pool = slope.getValuePool();
    if (pool.empty())
        return;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pool.size(); ++i)
    {
        if (Orlisk::Typewrapper::valuesEqual(pool[i], slope.get()))
        {
            next = (i + 1) % pool.size();
            break;
        }
    }
    const auto value = pool[next];
    slope.set(value, Orlisk::Typewrapper::ChangeOptions::SendNotification, Orlisk::Typewrapper::ChangeSource::Setter);
}

// Enables each filter the container holds and sets it from f; a filter that is missing is skipped.
// The slopes do not depend on f but move on by one pool entry per call, so successive steps of the
// sweep also go through the slopes. The caller must hold the project write lock.
void KvAutomatedTestCases_TrackProcessing::applyFilterSweep(KV::Data::KvAudioEffectsContainer& effects, int f)
{
    using namespace KV::Data;
    if (const auto low_pass = effects.getEffect<KvEffectId::LowPass, KvAudioEffectLowPass>())
    {
        low_pass->EffectEnabled = true;
        kvTrackProcessingAssignScaled(low_pass->Frequency, f);
        selectNextPoolValue(low_pass->FilterSlope);
    }
    if (const auto high_pass = effects.getEffect<KvEffectId::HighPass, KvAudioEffectHighPass>())
    {
        high_pass->EffectEnabled = true;
        kvTrackProcessingAssignScaled(high_pass->Frequency, f);
        selectNextPoolValue(high_pass->FilterSlope);
    }
    if (const auto low_shelf = effects.getEffect<KvEffectId::LowShelf, KvAudioEffectLowShelf>())
    {
        low_shelf->EffectEnabled = true;
        kvTrackProcessingAssignScaled(low_shelf->Frequency, f);
        kvTrackProcessingAssignScaled(low_shelf->AudioGain, f);
        kvTrackProcessingAssignScaled(low_shelf->FilterQ, f);
    }
    if (const auto high_shelf = effects.getEffect<KvEffectId::HighShelf, KvAudioEffectHighShelf>())
    {
        high_shelf->EffectEnabled = true;
        kvTrackProcessingAssignScaled(high_shelf->Frequency, f);
        kvTrackProcessingAssignScaled(high_shelf->AudioGain, f);
        kvTrackProcessingAssignScaled(high_shelf->FilterQ, f);
    }
    if (const auto elliptic = effects.getEffect<KvEffectId::Elliptic, KvAudioEffectElliptic>())
    {
        elliptic->EffectEnabled = true;
        kvTrackProcessingAssignScaled(elliptic->Frequency, f);
    }
}

// With wait set, this blocks until the message has been processed, so it must not be called while
// holding the project write lock.
void KvAutomatedTestCases_TrackProcessing::postEffectSettingsChanged(bool wait)
{
    const int send_id = KV::Messaging::KvMessageHandler::postMessageAsync(new KvTrackProcessingMessageEffectSettingsChanged());
    if (wait)
        m_helper->waitForMessagesProcessed(send_id);
}

// Sets every track to its gain minimum, then its maximum, and then sweeps the range of the config
// item in whole steps. The first two changes are posted without waiting, so they can follow each
// other closely; each step of the sweep waits for its message.
void KvAutomatedTestCases_TrackProcessing::testEffectGain(KV::Test::Util::KvTestingDataFiles data)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    m_helper->fillSidesWithFiles(data, 1, 1);

    // Each pass holds the write lock only around the tracks, never while
    // waiting for a message: its listeners read the project on the message thread.
    const auto set_on_every_track = [this](const std::function<pseudo_dB_t(KV::Data::KvAudioEffectGain&)>& value_of) {
        // Released when the lambda returns, and so before the caller posts its message.
        KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        m_helper->forEachTrack(LockFlags::AccessWrite, [&value_of](int, int, KV::Data::KvTrack& track) {
            auto& effects = track.getEffectsContainerRef();
            if (const auto gain = effects.getEffect<KV::Data::KvEffectId::Gain, KV::Data::KvAudioEffectGain>())
                setGain(effects, value_of(*gain));
        });
    };

    set_on_every_track([](KV::Data::KvAudioEffectGain& gain) { return gain.AudioGain.getMinimum(); });
    postEffectSettingsChanged(false);
    set_on_every_track([](KV::Data::KvAudioEffectGain& gain) { return gain.AudioGain.getMaximum(); });
    postEffectSettingsChanged(false);

    const auto* range = KV::Config::findConfigItem<8>();
    KvTestVerify::verify(range != nullptr);
    // Keeps the null pointer from being used below should the failed check return.
    if (range == nullptr)
        return;
    for (const auto value : getGainSweepValues(range->getMinimum(), range->getMaximum()))
    {
        KvAutomatedTestStatusLineHandler::setAdditionalText(std::to_string(static_cast<int>(value.to<double>())));
        set_on_every_track([value](KV::Data::KvAudioEffectGain&) { return value; });
        postEffectSettingsChanged(true);
    }
    KvAutomatedTestStatusLineHandler::setAdditionalText("");
}

void KvAutomatedTestCases_TrackProcessing::testEffects(KV::Test::Util::KvTestingDataFiles data)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    m_helper->fillSidesWithFiles(data, 1, 1);

    for (const int f : getFilterSweepValues())
    {
        KvAutomatedTestStatusLineHandler::setAdditionalText(std::to_string(f));
        {
            // The inner block ends the lock before the wait that follows it; held any longer, it
            // would block the listeners whose work is being waited for.
            KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
            m_helper->forEachTrack(LockFlags::AccessWrite, [f](int, int, KV::Data::KvTrack& track) {
                applyFilterSweep(track.getEffectsContainerRef(), f);
            });
        }
        postEffectSettingsChanged(true);
    }
    // Removes the last sweep value, so that it does not stay in the status line for the next test.
    KvAutomatedTestStatusLineHandler::setAdditionalText("");
}
} // namespace KV::Test::AutomatedTest
