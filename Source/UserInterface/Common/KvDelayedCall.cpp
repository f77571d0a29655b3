/*
 * Runs one function after a delay, through a framework timer that stops itself at its first tick.
 * The running timer is the pending state, so starting, stopping and firing need no flag of their
 * own.
 */
#include "UserInterface/Common/KvDelayedCall.h"

#include <JuceHeader.h>
#include <juce_events/juce_events.h>

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"

namespace KV::UI
{
class KvDelayedCall::Timer : public juce::Timer
{
public:
    ~Timer() override { stopTimer(); }

    void timerCallback() override
    {
        // Stopped before the call, so isPending is already false inside it and the call may ask
        // for the next one with callAfter.
        stopTimer();
        // Taken out first: the call may destroy the owner and this timer.
        auto call = std::move(m_call);
        // A moved-from std::function has an unspecified value; this makes it empty for certain.
        m_call = nullptr;
        if (call)
            call();
    }

    std::function<void()> m_call;
};

KvDelayedCall::KvDelayedCall() : m_timer(std::make_unique<Timer>()) {}

KvDelayedCall::~KvDelayedCall() = default;

void KvDelayedCall::callAfter(int delay_ms, std::function<void()> call)
{
    m_timer->m_call = KV::ErrorHandling::KvTryCatchWrappedCallable(std::move(call));
    // Starting a running timer begins the delay again, so a replaced call does not inherit the
    // time already waited.
    m_timer->startTimer(juce::jmax(1, delay_ms));
}

void KvDelayedCall::cancel()
{
    m_timer->stopTimer();
    m_timer->m_call = nullptr;
}

bool KvDelayedCall::isPending() const
{
    return m_timer->isTimerRunning();
}
} // namespace KV::UI
