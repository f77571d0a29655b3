#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace KV::UI
{
class KvWebBrowserDialog;
}

namespace KV::Test
{
// Finding and answering open dialogs and alerts without a human and without a
// window manager. Nothing here runs a modal loop of its own: a dialog shown
// asynchronously is answered by pressing its button and pumping the loop; a
// dialog that the code under test shows synchronously is answered from inside
// its modal loop by a KvDialogAnswerer set up before the call.

// The topmost open alert window (modal ones first), or null.
juce::AlertWindow* findAlertWindow();
// The message an alert window shows.
juce::String alertMessage(const juce::AlertWindow& alert);
// Closes every open alert window (as with Escape); returns their messages.
std::vector<juce::String> closeAlertsLeftOpen();
// The open dialog or document window with this title, or null.
juce::DocumentWindow* findDialogWindow(const juce::String& title);
// The help window as Help → Show Offline Help opens it, its page shown by a
// real web process (forked from the test program); null when none opened.
KV::UI::KvWebBrowserDialog* showHelpInRealView();
// The first button below root (root included) showing this text, or null.
juce::Button* findButton(juce::Component& root, const juce::String& text);
// The direct children of root of type T, in z-order from back to front.
template <class T>
std::vector<T*> childrenOfType(juce::Component& root)
{
    std::vector<T*> found;
    for (auto* child : root.getChildren())
        if (auto* typed = dynamic_cast<T*>(child))
            found.push_back(typed);
    return found;
}
// Clicks the button with this text below root as a user would (the click is
// delivered before this returns). False when there is no such button.
bool pressButton(juce::Component& root, const juce::String& text);

// The result a modal component ends with, read from its callback.
class KvModalResult
{
public:
    // The callback to hand to enterModalState or an asynchronous box.
    juce::ModalComponentManager::Callback* callback();
    std::function<void(int)> function();
    // Pumps the loop until the result arrives; false on time-out.
    bool waitForResult(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool hasResult() const noexcept { return m_has_result; }
    int result() const noexcept { return m_result; }

private:
    bool m_has_result = false;
    int m_result = 0;
};

// Presses the button with the given text (or the key, delivered through the
// window's peer as a user's key press) in the first window the finder
// returns, as soon as one is open: also from within a modal loop that the code
// under test runs (timers fire there). Presses once.
class KvDialogAnswerer : private juce::Timer
{
public:
    KvDialogAnswerer(std::function<juce::Component*()> finder, juce::String button_text);
    KvDialogAnswerer(std::function<juce::Component*()> finder, juce::KeyPress key);
    ~KvDialogAnswerer() override;

    bool hasAnswered() const noexcept { return m_answered; }
    // Called with the window just before it is answered (to read what it shows).
    void inspectBeforeAnswering(std::function<void(juce::Component&)> inspect) { m_inspect = std::move(inspect); }

private:
    void timerCallback() override;

    std::function<juce::Component*()> m_finder;
    juce::String m_button_text;
    juce::KeyPress m_key;
    std::function<void(juce::Component&)> m_inspect;
    bool m_answered = false;
};
} // namespace KV::Test
