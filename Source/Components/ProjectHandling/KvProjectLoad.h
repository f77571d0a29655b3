#pragma once

#include "Components/ProjectHandling/KvProjectProcessing.h"
#include "Infrastructure/ErrorHandler/KvITryCatch.h"

namespace KV::ProjectHandling
{
// One project load: a new empty project, the bundle read into it, then the
// event that ends project processing, followed by a groove run for a project
// that was laid out, or by a new project after a failure. Run once through
// the try/catch wrapper on the state-machine thread.
class KvProjectLoad : public KV::ErrorHandling::KvITryCatch
{
public:
    KvProjectLoad(KvProjectProcessing& processing, const KvEventLoadProject::SharedPtr& event);

    void tryFunction() override;
    void catchFunction(KV::ErrorHandling::CatchData& catch_data) override;
    KV::ErrorHandling::FinallyInvocationData getFinallyData() override;

private:
    void loadSucceeded();
    void loadFailed();
    void postFinished();

    KvProjectProcessing* m_processing;
    KvEventLoadProject::SharedPtr m_event;
    // The processing state is ended once, also when the success path fails
    // after it had already posted its end.
    bool m_finish_posted = false;
};
} // namespace KV::ProjectHandling
