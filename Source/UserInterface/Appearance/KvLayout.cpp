/*
 * Computes a target's new bounds from an anchor rectangle, option flags and two gaps. Both
 * relative overloads only choose the anchor's coordinate space, then relativeBounds checks the
 * flags and applies equal, attach and align rules in that order. Each step works on the bounds
 * left by the one before, so sizes are settled before positions that depend on them.
 */
#include "UserInterface/Appearance/KvLayout.h"

#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
float toFloat(int value)
{
    return static_cast<float>(value);
}

// The cast drops the fraction: 2.7 gives 2 and -2.7 gives -2.
int truncated(float value)
{
    return static_cast<int>(value);
}

bool isSet(int options, int flag)
{
    return (options & flag) != 0;
}
} // namespace

void KvLayout::relative(const juce::Component& anchor, juce::Component& target, int options, float dx, float dy)
{
    KV_PRECONDITION(&target != &anchor);
    auto bounds = target.getBounds();
    relativeBounds(anchor.getBounds(), bounds, options, dx, dy);
    target.setBounds(bounds);
}

void KvLayout::relative(juce::Component* anchor, juce::Component& target, int options, float dx, float dy)
{
    KV_PRECONDITION(anchor != nullptr);
    KV_PRECONDITION(&target != anchor);
    // A missing anchor places the target against itself, like a self-anchored call.
    const juce::Component* used_anchor = anchor != nullptr ? anchor : &target;
    auto bounds = target.getBounds();
    relativeBounds(used_anchor->getLocalBounds(), bounds, options, dx, dy);
    target.setBounds(bounds);
}

void KvLayout::relativeBounds(const juce::Rectangle<int>& anchor, juce::Rectangle<int>& target, int options, float dx,
                              float dy)
{
    // Refused options leave the rectangle as it was, so relative sets the component's present
    // bounds again.
    if (!validateLayoutOptions(options))
        return;
    // The anchor may be the target itself.
    const juce::Rectangle<int> a = anchor;
    // Size comes first because attaching left or above subtracts the target's size. Anchor x 100
    // and width 50 with EqualWidth, AttachLeft and dx 4 give x = 100 - 50 - 4 = 46.
    applyEqualOptions(a, target, options);
    applyAttachOptions(a, target, options, dx, dy);
    applyAlignOptions(a, target, options, dx, dy);
}

bool KvLayout::validateLayoutOptions(int options)
{
    bool valid = true;
    // Records a failure and carries on, so one call reports all the broken rules and not just the
    // first.
    const auto check = [&valid](bool rule_holds, const KvSourceLocationInfo& location, const char* expression) {
        if (rule_holds)
            return;
        valid = false;
        KV::Util::KvAssertionControl::checkFailed(location, expression);
    };
#define KV_LAYOUT_RULE(condition) check((condition), KV_SOURCE_LOCATION, #condition)
    KV_LAYOUT_RULE((((options & AttachLeft) == 0) || ((options & AttachRight) == 0)) &&
                   (((options & AttachAbove) == 0) || ((options & AttachBelow) == 0)));
    // EqualSize already sets both width and height.
    KV_LAYOUT_RULE(((options & EqualSize) == 0) || (((options & EqualHeight) == 0) && ((options & EqualWidth) == 0)));
    // Aligning both edges fixes the width by itself, so EqualWidth may not be combined with it;
    // the next rule says the same for height.
    KV_LAYOUT_RULE(((options & AlignLeftEdge) == 0) || ((options & AlignRightEdge) == 0) ||
                   ((options & EqualWidth) == 0));
    KV_LAYOUT_RULE(((options & AlignTopEdge) == 0) || ((options & AlignBottomEdge) == 0) ||
                   ((options & EqualHeight) == 0));
    // Attaching already decides the position on its axis, so aligning or centring on that axis
    // would overwrite it.
    KV_LAYOUT_RULE((((options & AttachLeft) == 0) && ((options & AttachRight) == 0)) ||
                   (((options & AlignLeftEdge) == 0) && ((options & AlignRightEdge) == 0) &&
                    ((options & CenterHorizontally) == 0)));
    KV_LAYOUT_RULE((((options & AttachAbove) == 0) && ((options & AttachBelow) == 0)) ||
                   (((options & AlignTopEdge) == 0) && ((options & AlignBottomEdge) == 0) &&
                    ((options & CenterVertically) == 0)));
#undef KV_LAYOUT_RULE
    return valid;
}

void KvLayout::applyEqualOptions(const juce::Rectangle<int>& anchor, juce::Rectangle<int>& target, int options)
{
    if (isSet(options, EqualWidth) || isSet(options, EqualSize))
        target.setWidth(anchor.getWidth());
    if (isSet(options, EqualHeight) || isSet(options, EqualSize))
        target.setHeight(anchor.getHeight());
}

void KvLayout::applyAttachOptions(const juce::Rectangle<int>& anchor, juce::Rectangle<int>& target, int options,
                                  float dx, float dy)
{
    const int ax = anchor.getX(), ay = anchor.getY(), aw = anchor.getWidth(), ah = anchor.getHeight();
    int tx = target.getX(), ty = target.getY(), tw = target.getWidth(), th = target.getHeight();
    const bool stretch = isSet(options, Stretch);
    // Only the first attach flag acts.
    if (isSet(options, AttachLeft))
    {
        // The left edge stays and the right edge moves up to the gap: anchor x 100, target x 20
        // and dx 5 give width 75, ending at 95.
        if (stretch)
            tw = truncated(toFloat(ax - tx) - dx);
        else
            tx = truncated(toFloat(ax - tw) - dx);
    }
    else if (isSet(options, AttachRight))
    {
        if (stretch)
        {
            // Moving x back by d and widening by d keeps the right edge. For an anchor ending at
            // 150, dx 5 and a target at 200 of width 40, d is 45: x 155, width 85, still ending at
            // 240.
            const int d = truncated(toFloat(tx) - (toFloat(ax + aw) + dx));
            tx -= d;
            tw += d;
        }
        else
            tx = truncated(toFloat(ax + aw) + dx);
    }
    else if (isSet(options, AttachAbove))
    {
        if (stretch)
            th = truncated(toFloat(ay - ty) - dy);
        else
            ty = truncated(toFloat(ay - th) - dy);
    }
    else if (isSet(options, AttachBelow))
    {
        if (stretch)
        {
            const int d = truncated(toFloat(ty) - (toFloat(ay + ah) + dy));
            ty -= d;
            th += d;
        }
        else
            ty = truncated(toFloat(ay + ah) + dy);
    }
    target = {tx, ty, tw, th};
}

void KvLayout::applyAlignOptions(const juce::Rectangle<int>& anchor, juce::Rectangle<int>& target, int options,
                                 float dx, float dy)
{
    const int ax = anchor.getX(), ay = anchor.getY(), aw = anchor.getWidth(), ah = anchor.getHeight();
    int tx = target.getX(), ty = target.getY(), tw = target.getWidth(), th = target.getHeight();
    // The halving is in whole pixels: widths 101 and 50 give an offset of 25.
    if (isSet(options, CenterHorizontally))
        tx = truncated(toFloat(ax + (aw - tw) / 2) + dx);
    if (isSet(options, CenterVertically))
        ty = truncated(toFloat(ay + (ah - th) / 2) + dy);

    const bool left = isSet(options, AlignLeftEdge), right = isSet(options, AlignRightEdge);
    const bool top = isSet(options, AlignTopEdge), bottom = isSet(options, AlignBottomEdge);
    if (isSet(options, Stretch))
    {
        if (left)
        {
            // The width needs the old x, so it is computed before x changes. Target x 20, width
            // 30, anchor x 0 and dx 5 give width 45 and x 5, with the right edge still at 50.
            tw = truncated(toFloat(tw) + (toFloat(tx - ax) - dx));
            tx = truncated(toFloat(ax) + dx);
        }
        // Uses the x just set by the left rule, so both flags together span the anchor less a gap
        // at each end.
        if (right)
            tw = truncated((toFloat(ax + aw) - dx) - toFloat(tx));
        if (top)
        {
            th = truncated(toFloat(th) + (toFloat(ty - ay) - dy));
            ty = truncated(toFloat(ay) + dy);
        }
        if (bottom)
            th = truncated((toFloat(ay + ah) - dy) - toFloat(ty));
    }
    else
    {
        const int l = truncated(toFloat(ax) + dx);
        // Both edges set the width first, and the two x rules then agree: anchor x 0, width 100
        // and dx 5 give width 90, and x is 5 from either side.
        if (left && right)
            tw = truncated(toFloat(aw) - (dx + dx));
        if (left)
            tx = l;
        if (right)
            tx = truncated(toFloat(ax + aw - tw) - dx);
        const int p = truncated(toFloat(ay) + dy);
        if (top && bottom)
            th = truncated(toFloat(ah) - (dy + dy));
        if (top)
            ty = p;
        if (bottom)
            ty = truncated(toFloat(ay + ah - th) - dy);
    }
    target = {tx, ty, tw, th};
}
} // namespace KV::UI
