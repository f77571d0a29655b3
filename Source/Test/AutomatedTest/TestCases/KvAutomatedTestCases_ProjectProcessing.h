#pragma once

#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"
#include "Test/AutomatedTest/TestCases/TestPrePostSteps.h"
#include "Test/TestData/KvTestingDataFiles.h"
#include "Components/ProjectHandling/KvIUserInteraction.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>

namespace KV::Test::AutomatedTest
{
// New, load and save on the running application: every project file of the
// older versions loads; each answer to the save-changes question does what it
// says, for new and loaded projects, with and without a groove; a project of
// four full sides is generated, saved and loaded again.
class KvAutomatedTestCases_ProjectProcessing : public KvAutomatedTestCasesBase
{
public:
    KvAutomatedTestCases_ProjectProcessing();

    void run(std::shared_ptr<KvTestExecutionParameters> parameters) override;

    void testAllProjectFileVersions();
    void testProjectProcessingWithUnsavedProject(KV::Test::Util::KvTestingDataFiles audio_files,
                                                 KV::Test::Util::KvTestingDataFiles project_file);
    void testProjectProcessingLargeProjects(KV::Test::Util::KvTestingDataFiles files);

private:
    using Check = std::function<void(juce::File project_file, bool new_project)>;

    void runGenericTest(KV::Test::Util::KvTestingDataFiles audio_files, KV::UI::KvUserResponse answer, Check check);
    // The steps every check shares: the project holds changes before, the
    // file is gone and the project new and empty after.
    void runCheck(const juce::File& project_file, const std::function<void()>& action_and_checks);
    void verifyIdle();
    void verifyLoadedVersionFile(const juce::File& file);
};
} // namespace KV::Test::AutomatedTest
