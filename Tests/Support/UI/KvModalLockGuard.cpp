/*
 * Two checks cover the lifetime of a guard. An observer set in the lock implementation reports
 * blocking requests as they are made, and a timer looks every 10 ms for a lock held during a modal
 * component. Both use ADD_FAILURE, so the test is marked failed but runs on.
 */
#include "Support/UI/KvModalLockGuard.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLockImplementation.h"

namespace KV::Test
{
namespace
{
constexpr int modal_lock_check_interval_ms = 10;

void failBlockingRequest(const KvSourceLocationInfo& location)
{
    ADD_FAILURE() << "Blocking project-data lock request on the message thread at " << location.getText();
}
} // namespace

KvModalLockGuard::KvModalLockGuard()
{
    KV::ProjectHandling::KvProjectDataLockImplementation::setMessageThreadBlockingRequestObserver(&failBlockingRequest);
    startTimer(modal_lock_check_interval_ms);
}

KvModalLockGuard::~KvModalLockGuard()
{
    stopTimer();
    KV::ProjectHandling::KvProjectDataLockImplementation::setMessageThreadBlockingRequestObserver(nullptr);
}

void KvModalLockGuard::timerCallback()
{
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0)
        return;
    // Counted before the lock is looked at, so modalChecks() rises whether or not the check
    // passes.
    ++m_modal_checks;
    // JUCE runs timer callbacks on the message thread, so the access read here is that thread's.
    const auto held = KV::ProjectHandling::KvProjectDataLock::getThreadAccessType();
    if (held != KV::ProjectHandling::AccessType::Unknown)
        ADD_FAILURE() << "The message thread holds a project-data lock while a modal component is up";
}
} // namespace KV::Test
