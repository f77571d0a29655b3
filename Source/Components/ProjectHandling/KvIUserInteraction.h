#pragma once

#include <JuceHeader.h>

#include <memory>

namespace juce
{
class Component;
}

namespace KV::UI
{
// Answers of the three-button questions; the values are the framework's
// results of a three-button alert (first 1, second 2, third or Escape 0).
enum class KvUserResponse : int
{
    Cancel = 0,
    Yes = 1,
    No = 2
};

// The one way engine code asks the user something. The application's
// implementation shows alert windows; the self-test and unit tests put a
// scripted one in its place, so no window opens there.
class KvIUserInteraction
{
public:
    using Ptr = std::shared_ptr<KvIUserInteraction>;

    virtual ~KvIUserInteraction() = default;

    // The object that asks now: a scripted one while a test put it in place,
    // else the application's. Empty while none is set.
    static Ptr getUserInteraction();
    // Puts `user_interaction` in place (empty: none) and returns the one it replaces.
    static Ptr setUserInteraction(Ptr user_interaction);

    // Whether a file's cue markers split it into tracks: 1 for yes, 0 for no.
    // The calling thread waits for the answer.
    virtual int showDialogUseMarkers(const juce::String& file_name) = 0;
    // The track layout no longer matches the groove: 1 to process, else clear.
    virtual int showDialogGrooveMustUpdate(juce::Component* parent) = 0;
    // The settings no longer match the groove: true to process now.
    virtual bool showDialogGrooveShouldUpdate(juce::Component* parent) = 0;
};
} // namespace KV::UI
