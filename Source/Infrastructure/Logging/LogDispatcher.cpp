#include "Infrastructure/Logging/LogDispatcher.h"

namespace Orlisk::Lib::Logging
{
void LogDispatcher::setCallback(Callback callback)
{
    std::lock_guard lock(m_callback_mutex);
    m_callback = std::move(callback);
}

void LogDispatcher::handle(const el::LogDispatchData* data)
{
    m_data = data;
    const auto* message = data->logMessage();
    const std::string line = message->logger()->logBuilder()->build(
        message, data->dispatchAction() == el::base::DispatchAction::NormalLog);
    // Called under the lock, so that a callback replaced (and its owner gone)
    // is never still running on another thread.
    std::lock_guard lock(m_callback_mutex);
    m_callback(line);
}

LogDispatcher* installLogDispatcher(LogDispatcher::Callback callback)
{
    el::Helpers::installLogDispatchCallback<LogDispatcher>("LogDispatcher");
    auto* dispatcher = el::Helpers::logDispatchCallback<LogDispatcher>("LogDispatcher");
    dispatcher->setCallback(std::move(callback));
    // Every logging thread reads the flag without a lock: once on, it is not
    // written again (a later capture would race with a render thread's log).
    if (!dispatcher->enabled())
        dispatcher->setEnabled(true);
    return dispatcher;
}
} // namespace Orlisk::Lib::Logging
