/*
 * Finds dialogs and alerts among JUCE's modal components and desktop windows, and answers them as
 * a user would. Direct helpers act at once and then run the message loop. The answerer instead
 * polls from a timer, so it also works while the code under test is held in a modal loop of its
 * own. All of it belongs on the message thread.
 */
#include "Support/UI/KvDialogDriver.h"

#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvRunningComponents.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Windows/WebBrowser/KvWebBrowserDialog.h"

namespace KV::Test
{
namespace
{
constexpr int answer_poll_interval_ms = 20;
constexpr std::chrono::milliseconds click_delivery_time{30};
} // namespace

// Modal alerts come first, from the foremost on. After them the desktop is searched from front to
// back, where only a showing alert counts.
juce::AlertWindow* findAlertWindow()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(modal->getModalComponent(i)))
            return alert;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(desktop.getComponent(i)))
            if (alert->isShowing())
                return alert;
    return nullptr;
}

// The framework keeps the message only in the accessible description,
// title + ". " + message.
juce::String alertMessage(const juce::AlertWindow& alert)
{
    const juce::String prefix = alert.getName() + ". ";
    const juce::String description = alert.getDescription();
    // For a title "Save" and the message "Disk full" the description is "Save. Disk full"; cutting
    // the prefix of 6 characters leaves "Disk full".
    return description.startsWith(prefix) ? description.substring(prefix.length()) : description;
}

std::vector<juce::String> closeAlertsLeftOpen()
{
    std::vector<juce::String> messages;
    while (auto* alert = findAlertWindow())
    {
        messages.push_back(alert->getName() + ": " + alertMessage(*alert));
        // Becomes null if the window is deleted while the messages below are delivered, so the
        // check after them never touches a dead window.
        const juce::Component::SafePointer<juce::AlertWindow> closing(alert);
        alert->exitModalState(0);
        deliverPosted();
        // One that is not modal, or not deleted when dismissed, is hidden.
        if (closing != nullptr && closing->isShowing())
            closing->setVisible(false);
    }
    return messages;
}

juce::DocumentWindow* findDialogWindow(const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::DocumentWindow*>(desktop.getComponent(i)))
            if (window->getName() == title && window->isShowing())
                return window;
    return nullptr;
}

KV::UI::KvWebBrowserDialog* showHelpInRealView()
{
    KvRunningComponents::useWebProcesses();
    InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showHelp(nullptr, {});
    return dynamic_cast<KV::UI::KvWebBrowserDialog*>(findDialogWindow("Kelvane Help"));
}

juce::Button* findButton(juce::Component& root, const juce::String& text)
{
    // The root itself is tried first, then its children depth first. The text must match exactly.
    if (auto* button = dynamic_cast<juce::Button*>(&root))
        if (button->getButtonText() == text)
            return button;
    for (auto* child : root.getChildren())
        if (auto* found = findButton(*child, text))
            return found;
    return nullptr;
}

bool pressButton(juce::Component& root, const juce::String& text)
{
    auto* button = findButton(root, text);
    if (button == nullptr)
        return false;
    // The click is only posted, so the loop has to run before its effects can be seen.
    button->triggerClick();
    pumpMessageLoopFor(click_delivery_time);
    return true;
}

juce::ModalComponentManager::Callback* KvModalResult::callback()
{
    return juce::ModalCallbackFunction::create(function());
}

std::function<void(int)> KvModalResult::function()
{
    // The callback holds a plain pointer to this object, which must therefore outlive the dialog.
    // The separate flag is needed because 0 is also a possible result.
    return [this](int result) {
        m_result = result;
        m_has_result = true;
    };
}

bool KvModalResult::waitForResult(std::chrono::milliseconds timeout)
{
    return pumpMessageLoopUntil([this] { return m_has_result; }, timeout);
}

KvDialogAnswerer::KvDialogAnswerer(std::function<juce::Component*()> finder, juce::String button_text)
    : m_finder(std::move(finder)), m_button_text(std::move(button_text))
{
    startTimer(answer_poll_interval_ms);
}

KvDialogAnswerer::KvDialogAnswerer(std::function<juce::Component*()> finder, juce::KeyPress key)
    : m_finder(std::move(finder)), m_key(std::move(key))
{
    startTimer(answer_poll_interval_ms);
}

KvDialogAnswerer::~KvDialogAnswerer()
{
    stopTimer();
}

void KvDialogAnswerer::timerCallback()
{
    auto* window = m_finder();
    if (window == nullptr)
        return;
    // The constructor that takes a button text sets no key, so a valid key selects this way of
    // answering.
    if (m_key.isValid())
    {
        // Without a native window no key can be delivered; the timer keeps running and tries again
        // 20 ms later.
        auto* peer = window->getPeer();
        if (peer == nullptr)
            return;
        // Stopped before the inspection and the key, as either may run the message loop and let
        // the timer answer twice.
        stopTimer();
        m_answered = true;
        if (m_inspect)
            m_inspect(*window);
        window->grabKeyboardFocus();
        peer->handleKeyPress(m_key);
        return;
    }
    // While the button is missing the timer goes on, so a dialog that fills in later is still
    // answered.
    if (auto* button = findButton(*window, m_button_text))
    {
        stopTimer();
        m_answered = true;
        if (m_inspect)
            m_inspect(*window);
        button->triggerClick();
    }
}
} // namespace KV::Test
