/*
 * Declares the style object that owns the application's fonts, colours, gradients, dimensions and
 * drawables and paints the basic panel shapes with them. The maps are empty until initialise() has
 * filled them, and the lookups and draw methods depend on that.
 */
#pragma once

#include <JuceHeader.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <unordered_map>

#include "UserInterface/Appearance/KvIStyle.h"

namespace KV::UI::Style
{
// The style tables, keyed by the ids' numeric values.
class KvStyle : public KvIStyle
{
public:
    KvStyle();
    ~KvStyle() override;

    void initialise() override;
    // Releases nothing: the tables, and references to their entries, last until the object is
    // destroyed.
    void deinitialise() override {}

    const juce::Font& getFont(FontId id) const override;
    juce::Typeface::Ptr getTypeface() override;
    const juce::Colour& getColour(ColourId id) const override;
    const juce::ColourGradient& getColourGradient(ColourId id) const override;
    // Hands out the owning pointer by reference, so ownership stays with the style; the pointer
    // itself can be null.
    const std::unique_ptr<juce::Drawable>& getDrawable(DrawableId id) const override;
    float getDimension(DimensionId id) const override;

    void drawPanel(juce::Graphics& g, const juce::Rectangle<float>& area) override;
    void drawRoundPanel(juce::Graphics& g, const juce::Rectangle<float>& area) override;
    void drawTextBoxBackground(juce::Graphics& g, const juce::Rectangle<float>& area, int outline_variant,
                               int fill_variant) override;
    void drawSeparator(juce::Graphics& g, const juce::Rectangle<float>& area) override;

private:
    void initialiseDrawables();
    void initialiseColours();
    void initialiseDimensions();
    void initialiseFonts();

    // Lets the draw methods use plain or computed numbers, such as 20 + outline_variant, with the
    // same check as getColour().
    const juce::Colour& colour(int id) const { return getColour(ColourId{id}); }

    std::unordered_map<int, juce::Font> m_fonts;
    std::unordered_map<int, juce::Colour> m_colours;
    std::unordered_map<int, juce::ColourGradient> m_colour_gradients;
    std::unordered_map<int, float> m_dimensions;
    std::unordered_map<int, std::unique_ptr<juce::Drawable>> m_drawables;
};
} // namespace KV::UI::Style
