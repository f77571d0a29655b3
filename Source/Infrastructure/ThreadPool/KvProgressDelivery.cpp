/*
 * Runs queued progress calls in order; the thread that sets m_delivering empties the queue for all
 * others.
 */
#include "Infrastructure/ThreadPool/KvProgressDelivery.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"

namespace KV::ThreadPool
{
void KvProgressDelivery::queue(std::function<void()> call)
{
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
}

void KvProgressDelivery::deliver()
{
    {
        std::lock_guard lock(m_mutex);
        // Also taken when a consumer calls deliver from inside a call: the outer loop runs the new
        // call later, without recursion.
        if (m_delivering)
            return;
        m_delivering = true;
    }
    for (;;)
    {
        std::function<void()> call;
        {
            std::lock_guard lock(m_mutex);
            if (m_calls.empty())
            {
                // Cleared under the lock that saw the queue empty; otherwise a call queued in
                // between could be left with no thread to deliver it.
                m_delivering = false;
                return;
            }
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        // A consumer that throws must not stop the calls queued after it.
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(KV_SOURCE_LOCATION, call,
                                                               KV::ErrorHandling::defaultCatchFunction,
                                                               KV::ErrorHandling::defaultFinallyData);
    }
}
} // namespace KV::ThreadPool
