/*
 * Keeps the message thread's events flowing while a caller waits for a modal component's result.
 * runModal and showAndWait each share a ModalOutcome with a framework callback, then wait in
 * runUntil, which polls the event loop's registered descriptors and calls the callbacks of those
 * that are ready. When the application is to stop first, the component is dismissed and the result
 * is 0.
 */
#include "UserInterface/Common/KvModalLoop.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"

#include <memory>
#include <vector>

#include <poll.h>

namespace KV::UI
{
namespace
{
// A flag set from outside a callback is seen within this time.
constexpr int modal_wait_bound_ms = 200;

bool frameworkIsToStop()
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages == nullptr || messages->hasStopMessageBeenSent();
}

// Gives the keyboard focus back where it was before the wait, as the
// framework's modal loop does.
class KvFocusRestorer
{
public:
    KvFocusRestorer() : m_focus(juce::Component::getCurrentlyFocusedComponent()) {}
    ~KvFocusRestorer()
    {
        // The weak reference is null if the component was deleted during the wait, and one blocked
        // by another modal component must not take the focus.
        if (m_focus != nullptr && m_focus->isShowing() && !m_focus->isCurrentlyBlockedByAnotherModalComponent())
            m_focus->grabKeyboardFocus();
    }
    KvFocusRestorer(const KvFocusRestorer&) = delete;
    KvFocusRestorer& operator=(const KvFocusRestorer&) = delete;

private:
    juce::WeakReference<juce::Component> m_focus;
};

// Shared ownership lets a callback that comes after the wait was given up still write to live
// memory.
struct ModalOutcome
{
    bool finished = false;
    int result = 0;
};

juce::ModalComponentManager::Callback* recordModalOutcome(const std::shared_ptr<ModalOutcome>& outcome)
{
    return juce::ModalCallbackFunction::create([outcome](int result) {
        outcome->result = result;
        outcome->finished = true;
    });
}

int waitForModalOutcome(const std::shared_ptr<ModalOutcome>& outcome, juce::Component* modal)
{
    juce::Component::SafePointer<juce::Component> shown(modal);
    KvModalLoop::runUntil([&outcome] { return outcome->finished; });
    // Reached when the framework stops before an answer; the component may already be deleted,
    // hence the safe pointer.
    if (!outcome->finished && shown != nullptr)
        shown->exitModalState(0);
    return outcome->finished ? outcome->result : 0;
}
} // namespace

void KvModalLoop::runUntil(const std::function<bool()>& finished)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<pollfd> descriptors;
    while (!finished() && !frameworkIsToStop())
    {
        // Rebuilt in each round, since a callback may add or remove descriptors.
        descriptors.clear();
        for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            descriptors.push_back({fd, POLLIN, 0});
        // A timeout gives 0 and an error, such as an interrupting signal, gives -1; both lead back
        // to the loop's conditions.
        if (::poll(descriptors.data(), static_cast<nfds_t>(descriptors.size()), modal_wait_bound_ms) <= 0)
            continue;
        for (const auto& descriptor : descriptors)
        {
            if (descriptor.revents == 0)
                continue;
            KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
                KV_SOURCE_LOCATION,
                [fd = descriptor.fd] { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd); },
                KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
            // Descriptors left unhandled here stay ready, so the next poll reports them again.
            if (finished())
                break;
        }
    }
}

int KvModalLoop::runModal(juce::Component& component)
{
    const KvFocusRestorer focus;
    auto outcome = std::make_shared<ModalOutcome>();
    // The last argument keeps the framework from deleting the component on dismissal; it remains
    // the caller's.
    component.enterModalState(true, recordModalOutcome(outcome), false);
    return waitForModalOutcome(outcome, &component);
}

int KvModalLoop::showAndWait(const std::function<void(juce::ModalComponentManager::Callback*)>& show)
{
    const KvFocusRestorer focus;
    auto outcome = std::make_shared<ModalOutcome>();
    show(recordModalOutcome(outcome));
    // The box the call opened is the topmost modal component.
    return waitForModalOutcome(outcome, juce::ModalComponentManager::getInstance()->getModalComponent(0));
}
} // namespace KV::UI
