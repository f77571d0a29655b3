#pragma once

#include <JuceHeader.h>

#include <functional>

namespace KV::UI
{
// Waits for modal boxes and dialogs on a message loop of its own. The
// framework's modal loop runs its dispatch rounds inside the round whose
// callback opened the box, and every round keeps the callbacks it is calling
// in one list they all share: the inner rounds clear and refill the list the
// outer round is still walking. The outer round then read freed memory once
// the list grew, or saw no work done and slept until the next input. This
// loop waits on the same descriptors and calls their callbacks one by one,
// leaving the outer round's list alone.
class KvModalLoop
{
public:
    KvModalLoop() = delete;

    // Calls the message loop's callbacks, on the message thread, until
    // `finished` holds or the application is to quit.
    static void runUntil(const std::function<bool()>& finished);
    // Makes the component modal and waits for its result; 0 when the
    // application quits first.
    static int runModal(juce::Component& component);
    // Shows a box of the framework's asynchronously, with the callback given
    // to `show`, and waits for its result; 0 when the application quits
    // first, and the box is then closed.
    static int showAndWait(const std::function<void(juce::ModalComponentManager::Callback*)>& show);
};
} // namespace KV::UI
