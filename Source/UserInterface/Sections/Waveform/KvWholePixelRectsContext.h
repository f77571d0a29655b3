#pragma once

#include <JuceHeader.h>
#include <juce_graphics/juce_graphics.h>

namespace KV::UI
{
// Draws through another graphics context, but fills a list of rectangles as
// rectangles on whole pixels. The framework's thumbnail draws a waveform as
// one rectangle a pixel wide per column, with fractional tops and bottoms:
// the software renderer fills those through one edge table it has to sort
// line by line, which was the larger part of painting a side's overview.
// Everything else goes to the other context as it is.
class KvWholePixelRectsContext final : public juce::LowLevelGraphicsContext
{
public:
    explicit KvWholePixelRectsContext(juce::LowLevelGraphicsContext& target) : m_target(target) {}

    void fillRectList(const juce::RectangleList<float>& rectangles) override;

    bool isVectorDevice() const override { return m_target.isVectorDevice(); }
    void setOrigin(juce::Point<int> origin) override { m_target.setOrigin(origin); }
    void addTransform(const juce::AffineTransform& transform) override { m_target.addTransform(transform); }
    float getPhysicalPixelScaleFactor() override { return m_target.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle(const juce::Rectangle<int>& r) override { return m_target.clipToRectangle(r); }
    bool clipToRectangleList(const juce::RectangleList<int>& r) override { return m_target.clipToRectangleList(r); }
    void excludeClipRectangle(const juce::Rectangle<int>& r) override { m_target.excludeClipRectangle(r); }
    void clipToPath(const juce::Path& path, const juce::AffineTransform& transform) override
    {
        m_target.clipToPath(path, transform);
    }
    void clipToImageAlpha(const juce::Image& image, const juce::AffineTransform& transform) override
    {
        m_target.clipToImageAlpha(image, transform);
    }
    bool clipRegionIntersects(const juce::Rectangle<int>& r) override { return m_target.clipRegionIntersects(r); }
    juce::Rectangle<int> getClipBounds() const override { return m_target.getClipBounds(); }
    bool isClipEmpty() const override { return m_target.isClipEmpty(); }
    void saveState() override { m_target.saveState(); }
    void restoreState() override { m_target.restoreState(); }
    void beginTransparencyLayer(float opacity) override { m_target.beginTransparencyLayer(opacity); }
    void endTransparencyLayer() override { m_target.endTransparencyLayer(); }
    void setFill(const juce::FillType& fill) override { m_target.setFill(fill); }
    void setOpacity(float opacity) override { m_target.setOpacity(opacity); }
    void setInterpolationQuality(juce::Graphics::ResamplingQuality quality) override
    {
        m_target.setInterpolationQuality(quality);
    }
    void fillAll() override { m_target.fillAll(); }
    void fillRect(const juce::Rectangle<int>& r, bool replace) override { m_target.fillRect(r, replace); }
    void fillRect(const juce::Rectangle<float>& r) override { m_target.fillRect(r); }
    void fillPath(const juce::Path& path, const juce::AffineTransform& transform) override
    {
        m_target.fillPath(path, transform);
    }
    void drawImage(const juce::Image& image, const juce::AffineTransform& transform) override
    {
        m_target.drawImage(image, transform);
    }
    void drawLine(const juce::Line<float>& line) override { m_target.drawLine(line); }
    void setFont(const juce::Font& font) override { m_target.setFont(font); }
    const juce::Font& getFont() override { return m_target.getFont(); }
    void drawGlyph(int glyph, const juce::AffineTransform& transform) override { m_target.drawGlyph(glyph, transform); }
    bool drawTextLayout(const juce::AttributedString& text, const juce::Rectangle<float>& area) override
    {
        return m_target.drawTextLayout(text, area);
    }

private:
    juce::LowLevelGraphicsContext& m_target;
};
} // namespace KV::UI
