#include "Components/FileHandlers/ProjectFiles/KvProjectFileJobs.h"

#include <cmath>
#include <cstdio>

#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvApplicationState.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadProgressWindowSettings.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessages.h"
#include "Threading/WaitForAnotherThread.h"

namespace KV::FileHandling
{
void KvProjectFileJobs::postAddJob(const juce::String& name, const KV::ThreadPool::KvJobId& job_id,
                                   KV::ThreadPool::KvJobGroupId group, Callback body, Callback finished)
{
    using namespace KV::ThreadPool;
    postThreadPoolMessage(KvTPMessageAddJobNoParam::create(
        KvMessagePayloadAddThreadPoolJobNoParams(name, job_id, group, std::move(body), std::move(finished))));
}

void KvProjectFileJobs::postNoCancel()
{
    KV::Messaging::KvMessageHandler::postMessageAsync(
        KV::Messaging::KvMessagePayloadProgressWindowSettings::createMessage({}, false));
}

bool KvProjectFileJobs::waitUntil(const std::function<bool()>& ended, const KvSourceLocationInfo& location,
                                  const std::function<void()>& between)
{
    // No time limit: a step takes as long as the disk needs. The wait still
    // ends: the pool calls every job's finished callback (which sets `ended`),
    // and otherwise when the pool's message thread stops or the application
    // quits. Nothing here depends on having seen the job's group, which may
    // come and go between two looks.
    Orlisk::Lib::Threading::WaitForAnotherThread waiter(
        [&]
        {
            return !ended() && KV::ThreadPool::isThreadPoolMessageThreadRunning()
                   && !KV::Main::KvApplicationState::isShuttingDown();
        },
        location, s_poll_step_ms.load(), 0, endedSignal());
    waiter.wait(between);
    return ended();
}

void KvProjectFileJobs::notifyEnded()
{
    endedSignal().notifyAll();
}

void KvProjectFileJobs::setPollStep(std::chrono::milliseconds step)
{
    s_poll_step_ms = static_cast<int>(step.count());
}

Orlisk::Lib::Threading::WakeUpSignal& KvProjectFileJobs::endedSignal()
{
    static Orlisk::Lib::Threading::WakeUpSignal signal;
    return signal;
}

juce::String KvProjectFileJobs::jobName(const KV::Resources::TextKey& key)
{
    return KV::Resources::translate(key);
}

std::string KvProjectFileJobs::formatElapsed(double seconds, double unit)
{
    const double whole = std::trunc(seconds / unit + 1e-9) * unit;
    char text[32];
    std::snprintf(text, sizeof(text), "%g", whole);
    return text;
}
} // namespace KV::FileHandling
