#pragma once

#include "Components/ProjectData/Effects/KvAudioEffectValueTypes.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"
#include "Infrastructure/StateMachine/KvStateMachineIds.h"
#include "Test/TestData/KvTestingDataFiles.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace KV::Data
{
class KvAudioEffectsContainer;
}

namespace KV::Test::AutomatedTest
{
// Track and side operations as a user does them in the tracks tree (select,
// then remove the selection), through the test commands (fill, add sides,
// shuffle), and sweeps of the track effects' values while a project is
// loaded. Six test methods per data set.
class KvAutomatedTestCases_TrackProcessing : public KvAutomatedTestCasesBase
{
public:
    // The shuffle test fills to at least this many tracks.
    static constexpr int ShuffleTrackCount = 20;
    // The filter sweep: 0 to 19900 in steps of 100, scaled by 20000.
    static constexpr int FilterSweepStep = 100;
    static constexpr int FilterSweepEnd = 20000;

    KvAutomatedTestCases_TrackProcessing();

    void run(std::shared_ptr<KvTestExecutionParameters> parameters) override;

    void testDeleteTracksBackward(KV::Test::Util::KvTestingDataFiles data);
    void testDeleteTracksForward(KV::Test::Util::KvTestingDataFiles data);
    void testAddAndDeleteSides(KV::Test::Util::KvTestingDataFiles data);
    void testShuffleTracks(KV::Test::Util::KvTestingDataFiles data);
    void testEffectGain(KV::Test::Util::KvTestingDataFiles data);
    void testEffects(KV::Test::Util::KvTestingDataFiles data);

    // Deleting the first track of side 0 as often as side c (c = 0, 1, ...
    // while c is below the side count) has tracks takes away one whole side
    // per c: of `sides` equal sides this many are left (the only side stays,
    // emptied).
    static int getSidesLeftAfterForwardDeletion(int sides);

    // The gain values of the sweep: minimum to maximum in steps of 1 dB.
    static std::vector<units::KV::level::pseudo_dB_t> getGainSweepValues(units::KV::level::pseudo_dB_t minimum,
                                                                          units::KV::level::pseudo_dB_t maximum);
    // The values f of the filter sweep.
    static std::vector<int> getFilterSweepValues();

    // Sets the gain effect's gain through its setter; a value outside its
    // range is refused.
    static void setGain(KV::Data::KvAudioEffectsContainer& effects, units::KV::level::pseudo_dB_t gain);
    // One pass of the filter sweep on one track's effects: every filter
    // enabled, each value set to f scaled to its item's span (values below an
    // item's minimum are refused and leave it), the pass filters' slopes one
    // step further through their pools. The gain is not touched.
    static void applyFilterSweep(KV::Data::KvAudioEffectsContainer& effects, int f);
    // Moves the slope to the pool's value after its current one, wrapping;
    // to the first value when the current one is not in the pool.
    static void selectNextPoolValue(KV::Data::KvEffectSlope& slope);

private:
    // Selects each side from the last to the first, calling the function
    // after each selection; then waits until the application is idle.
    void forEachSideBackwards(const std::function<void(int side)>& function);
    void selectItem(int type, int side, int track);
    // Removes the selection and waits until the removal has run.
    void removeSelectedItemsAndWait();
    void postEffectSettingsChanged(bool wait);
};
} // namespace KV::Test::AutomatedTest
