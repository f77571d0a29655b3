#pragma once

#include "Components/ProjectHandling/KvProjectProcessing.h"
#include "Infrastructure/ErrorHandler/KvITryCatch.h"

namespace KV::ProjectHandling
{
// One project load: the bundle unzipped into a working directory of its own
// and read into fresh records, which replace the open project only when
// everything has loaded; then the event that ends project processing,
// followed by a groove run for a project that was laid out. A failed load
// leaves the open project (records, working directory, master files, bundle,
// sample rate, flags) as it was; the user sees the load's error. Run once
// through the try/catch wrapper on the state-machine thread.
class KvProjectLoad : public KV::ErrorHandling::KvITryCatch
{
public:
    KvProjectLoad(KvProjectProcessing& processing, const KvEventLoadProject::SharedPtr& event);

    void tryFunction() override;
    void catchFunction(KV::ErrorHandling::CatchData& catch_data) override;
    KV::ErrorHandling::FinallyInvocationData getFinallyData() override;

    // The loaded project replaced the open one.
    bool hasLoaded() const { return m_loaded; }

private:
    void loadSucceeded();
    void loadFailed();
    void postFinished();

    KvProjectProcessing* m_processing;
    KvEventLoadProject::SharedPtr m_event;
    // The processing state is ended once, also when the success path fails
    // after it had already posted its end.
    bool m_finish_posted = false;
    bool m_loaded = false;
};
} // namespace KV::ProjectHandling
