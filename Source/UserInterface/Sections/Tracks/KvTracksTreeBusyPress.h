#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KV::UI
{
// Hears the plain presses of the left button on a component and everything
// in it, also those the framework keeps from them: a disabled widget drops
// them, and a modal window (a run's progress window) keeps them from the
// component altogether; only the desktop's listeners hear those. The handler
// gets the position in the component's coordinates.
class KvTracksTreeBusyPress : public juce::MouseListener
{
public:
    using Handler = std::function<void(juce::Point<int>)>;

    KvTracksTreeBusyPress(juce::Component& component, Handler handler);
    ~KvTracksTreeBusyPress() override;

    KvTracksTreeBusyPress(const KvTracksTreeBusyPress&) = delete;
    KvTracksTreeBusyPress& operator=(const KvTracksTreeBusyPress&) = delete;

    void mouseDown(const juce::MouseEvent& event) override;

private:
    juce::Component& m_component;
    Handler m_handler;
};
} // namespace KV::UI
