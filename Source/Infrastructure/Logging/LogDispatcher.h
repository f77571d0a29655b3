#pragma once

#include <easylogging++.h>

#include <functional>
#include <mutex>
#include <string>

namespace Orlisk::Lib::Logging
{
// Hands every formatted log line to a callback, on the thread that writes it.
class LogDispatcher : public el::LogDispatchCallback
{
public:
    using Callback = std::function<void(const std::string& line)>;

    void setCallback(Callback callback);

protected:
    // Builds the line as easylogging++ writes it and calls the callback
    // (std::bad_function_call when none is set).
    void handle(const el::LogDispatchData* data) override;

private:
    std::mutex m_callback_mutex;
    Callback m_callback;
    const el::LogDispatchData* m_data = nullptr;
};

// Installs the dispatcher under the id "LogDispatcher" (once; a later call
// reuses it), stores the callback in it and enables it.
LogDispatcher* installLogDispatcher(LogDispatcher::Callback callback);
} // namespace Orlisk::Lib::Logging
