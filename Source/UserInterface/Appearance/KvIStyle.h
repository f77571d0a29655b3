#pragma once

#include <JuceHeader.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "InterfaceManagement/InterfaceClass.h"
#include "UserInterface/Appearance/KvIResource.h"

namespace KV::UI::Style
{
// Style entries are named by number only: font 0-21, colour 1-40 (gradient
// 41), dimension 1-23, drawable 1-50.
enum class FontId : int
{
};
enum class ColourId : int
{
};
enum class DimensionId : int
{
};
enum class DrawableId : int
{
};

// Every font, colour, gradient, dimension and drawable of the user interface.
// The tables are filled once at run level Initializing and read-only after,
// so the returned references stay valid while the service lives. A missing
// id asserts, then throws std::out_of_range.
class KvIStyle : public KV::UI::KvIResource, public InterfaceClass<KvIStyle>
{
public:
    ~KvIStyle() override = default;

    virtual const juce::Font& getFont(FontId id) const = 0;
    // A new typeface of Noto Sans Display Regular on every call.
    virtual juce::Typeface::Ptr getTypeface() = 0;
    virtual const juce::Colour& getColour(ColourId id) const = 0;
    virtual const juce::ColourGradient& getColourGradient(ColourId id) const = 0;
    virtual const std::unique_ptr<juce::Drawable>& getDrawable(DrawableId id) const = 0;
    virtual float getDimension(DimensionId id) const = 0;

    // Raised rounded panel.
    virtual void drawPanel(juce::Graphics& g, const juce::Rectangle<float>& area) = 0;
    // Raised round panel: an ellipse in the area.
    virtual void drawRoundPanel(juce::Graphics& g, const juce::Rectangle<float>& area) = 0;
    // Box behind editable text; variants 0 to 2 (outline 1 marks keyboard focus).
    virtual void drawTextBoxBackground(juce::Graphics& g, const juce::Rectangle<float>& area, int outline_variant,
                                       int fill_variant) = 0;
    // One-pixel line along the top of the area.
    virtual void drawSeparator(juce::Graphics& g, const juce::Rectangle<float>& area) = 0;
};
} // namespace KV::UI::Style
