#pragma once

#include <JuceHeader.h>

namespace KV::Test
{
// The message thread never waits for the project-data lock and never holds
// one while a modal component is up. While the guard lives, a blocking lock
// request on the message thread fails the running test, and so does a
// project-data lock held by the message thread whenever the guard's timer
// finds a modal component up (the timer runs in modal loops too).
class KvModalLockGuard : private juce::Timer
{
public:
    KvModalLockGuard();
    ~KvModalLockGuard() override;

    KvModalLockGuard(const KvModalLockGuard&) = delete;
    KvModalLockGuard& operator=(const KvModalLockGuard&) = delete;

    // How often the timer found a modal component up (so a test can show
    // that the guard looked while its dialog was open).
    int modalChecks() const noexcept { return m_modal_checks; }

private:
    void timerCallback() override;

    int m_modal_checks = 0;
};
} // namespace KV::Test
