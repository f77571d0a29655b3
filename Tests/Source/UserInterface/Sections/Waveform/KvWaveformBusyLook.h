#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>

#include "Support/KvTestSupport.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenChange.h"
#include "UserInterface/Controls/KvSpinner.h"
#include "UserInterface/Sections/Waveform/KvWaveformSection.h"

namespace KV::Test
{
// The busy sign laid over the waveform, when it has one.
inline KV::UI::KvSpinner* busySign(KV::UI::KvWaveformSection& section)
{
    for (auto* child : section.getChildren())
        if (auto* spinner = dynamic_cast<KV::UI::KvSpinner*>(child))
            return spinner;
    return nullptr;
}

// The section on screen once the screen shows it exactly as it paints itself
// now (a moved playhead too, which a looser match lets pass before it is
// painted); the last capture when it does not within the time-out.
inline juce::Image sectionOnScreen(KV::UI::KvWaveformSection& section,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    juce::Image shown;
    pumpMessageLoopUntil(
        [&]
        {
            shown = captureScreenArea(section.getScreenBounds());
            const auto painted = section.createComponentSnapshot(section.getLocalBounds(), true, 1.0f);
            return shown.isValid() && countChangedPixels(painted, shown, 8) == 0;
        },
        timeout);
    return shown;
}

// Where the busy sign draws its bar, its text and their ground over the
// section (the text centred, at most 300 px wide); nothing while it is
// hidden. Section coordinates.
inline juce::RectangleList<int> busySignParts(KV::UI::KvWaveformSection& section)
{
    juce::RectangleList<int> parts;
    auto* sign = busySign(section);
    if (sign == nullptr || !sign->isVisible())
        return parts;
    const int centre = sign->getWidth() / 2;
    juce::Rectangle<int> place;
    for (auto* child : sign->getChildren())
    {
        const auto bounds = child->getBounds() + sign->getPosition();
        const auto middle = bounds.getIntersection(bounds.withLeft(centre - 150).withRight(centre + 150));
        place = place.isEmpty() ? middle : place.getUnion(middle);
    }
    parts.add(place.expanded(12));
    return parts;
}

// A strip two rows high just under the busy sign's text, as wide as the
// text: the ground the text stands on. Empty while the sign is hidden.
inline juce::Rectangle<int> busySignTextGround(KV::UI::KvWaveformSection& section)
{
    auto* sign = busySign(section);
    if (sign == nullptr || !sign->isVisible())
        return {};
    for (auto* child : sign->getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
        {
            const int width = juce::roundToInt(label->getFont().getStringWidthFloat(label->getText()));
            const auto text = label->getBounds().withSizeKeepingCentre(width, label->getHeight()) + sign->getPosition();
            return {text.getX(), text.getBottom() + 1, text.getWidth(), 2};
        }
    return {};
}

// The brightest channel value of any pixel inside the area.
inline int brightestIn(const juce::Image& image, juce::Rectangle<int> area)
{
    int brightest = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            brightest = std::max({brightest, static_cast<int>(pixel.getRed()), static_cast<int>(pixel.getGreen()),
                                  static_cast<int>(pixel.getBlue())});
        }
    return brightest;
}

// Where the section's picture is covered by something that draws itself
// otherwise while the section is busy: the playhead, the track markers and
// the zoom buttons (their disabled looks) and the busy sign's bar and text.
// Section coordinates.
inline juce::RectangleList<int> partsDrawnApart(KV::UI::KvWaveformSection& section)
{
    juce::RectangleList<int> parts = busySignParts(section);
    if (section.getPlayhead().isVisible())
        parts.add(section.getPlayhead().getBounds());
    for (const auto* marker : section.getTrackMarkers())
        parts.add(marker->getBounds());
    for (auto* button : {&section.getZoomInButton(), &section.getZoomOutButton(), &section.getZoomFullButton()})
        parts.add(button->getBounds());
    return parts;
}

// Pixels of `busy` that are not the pixel of `before` under the busy
// overlay's quarter of black, outside the given parts. Both images show the
// section at one size.
// With `only` true, the pixels inside the parts instead.
inline int countPixelsNotDimmed(const juce::Image& before, const juce::Image& busy, const juce::RectangleList<int>& apart,
                                bool only = false)
{
    if (before.getBounds() != busy.getBounds())
        return -1;
    int count = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
        {
            if (apart.containsPoint({x, y}) != only)
                continue;
            const auto was = before.getPixelAt(x, y);
            const auto dimmed = was.interpolatedWith(juce::Colours::black, 0.25f);
            if (!isNearColour(busy.getPixelAt(x, y), dimmed, 4))
                ++count;
        }
    return count;
}

// Columns of the area (section coordinates) from `from` to `to` (exclusive)
// outside the given parts in which no pixel has the wave's colour: where the
// waveform is not drawn.
inline int countColumnsWithoutWave(const juce::Image& image, juce::Rectangle<int> area, int from, int to,
                                   juce::Colour wave, const juce::RectangleList<int>& apart)
{
    int count = 0;
    for (int x = from; x < to; ++x)
    {
        if (apart.intersectsRectangle({x, area.getY(), 1, area.getHeight()}))
            continue;
        if (!areaHoldsColour(image, {x, area.getY(), 1, area.getHeight()}, wave, 6))
            ++count;
    }
    return count;
}
} // namespace KV::Test
