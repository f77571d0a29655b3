#pragma once

#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"
#include "Test/AutomatedTest/TestCases/TestPrePostSteps.h"
#include "Test/TestData/KvTestingDataFiles.h"

#include <memory>
#include <vector>

namespace KV::Test::AutomatedTest
{
// Stresses playback on the running application: toggles it again and again,
// muted, while projects are built, processed and saved; and walks the playhead
// of every side through a falling series of positions.
class KvAutomatedTestCases_Playback : public KvAutomatedTestCasesBase
{
public:
    // How many positions the playhead test gives each side.
    static constexpr int PlayheadPositionsPerSide = 99;

    KvAutomatedTestCases_Playback();

    void run(std::shared_ptr<KvTestExecutionParameters> parameters) override;

    void testPlayback(KV::Test::Util::KvTestingDataFiles files);
    void testPlayhead(KV::Test::Util::KvTestingDataFiles files);

    // The positions the playhead test sets on a side of `sample_count`
    // samples, in order: the count divided by 1 .. 99, truncated.
    static std::vector<int> getPlayheadPositions(double sample_count);

private:
    void toggleRandomly();
};
} // namespace KV::Test::AutomatedTest
