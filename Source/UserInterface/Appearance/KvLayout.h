#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace KV::UI
{
// Places one component (the target) relative to another (the anchor) from an
// OR of option flags and two gaps: dx acts on horizontal rules, dy on vertical
// ones. Gaps are added in single precision and truncated toward zero. Options
// that break a validation rule are reported as assertions and place nothing.
class KvLayout
{
public:
    enum Options : int
    {
        AttachLeft = 0x0001,
        AttachRight = 0x0002,
        AttachAbove = 0x0004,
        AttachBelow = 0x0008,
        CenterHorizontally = 0x0010,
        CenterVertically = 0x0020,
        EqualHeight = 0x0040,
        EqualWidth = 0x0080,
        EqualSize = 0x0100,
        AlignLeftEdge = 0x0200,
        AlignRightEdge = 0x0400,
        AlignTopEdge = 0x0800,
        AlignBottomEdge = 0x1000,
        // Attach and align rules move only the edge they name: the target
        // changes size instead of moving.
        Stretch = 0x2000
    };

    KvLayout() = delete;

    // Anchor and target are siblings: the anchor's bounds in their parent.
    static void relative(const juce::Component& anchor, juce::Component& target, int options, float dx, float dy);
    // The anchor is normally the target's parent: its local bounds.
    static void relative(juce::Component* anchor, juce::Component& target, int options, float dx, float dy);
    static void relativeBounds(const juce::Rectangle<int>& anchor, juce::Rectangle<int>& target, int options,
                               float dx, float dy);

    // Reports every broken rule as an assertion; true when none is broken.
    static bool validateLayoutOptions(int options);

private:
    static void applyEqualOptions(const juce::Rectangle<int>& anchor, juce::Rectangle<int>& target, int options);
    static void applyAttachOptions(const juce::Rectangle<int>& anchor, juce::Rectangle<int>& target, int options,
                                   float dx, float dy);
    static void applyAlignOptions(const juce::Rectangle<int>& anchor, juce::Rectangle<int>& target, int options,
                                  float dx, float dy);
};
} // namespace KV::UI
