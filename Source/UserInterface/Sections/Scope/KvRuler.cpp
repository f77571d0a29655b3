/*
 * Draws a length scale over its parent and keeps it in place. resized() turns pixels per
 * millimetre, zoom and units into a width, then puts the ruler back where it was, a place kept as
 * a fraction of the parent's size so that it survives a resize. Dragging moves the ruler, and
 * releasing the mouse stores the new fraction. paint() takes the labels and the tick pattern from
 * scaleFor() and places the ticks with tickX(), so long, minor and fine ticks share one grid.
 */
#include "UserInterface/Sections/Scope/KvRuler.h"

#include <cmath>

#include "Infrastructure/Common/KvStringConverter.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
KvRuler::KvRuler()
{
    m_command_handler = InterfaceManager().getInterface<KvICommandHandler>();
}

// Labels count away from a zero in the middle, in micrometres or mil. Their full span must equal
// the length resized() lays out: metric at zoom 200 runs 500 + 500 = 1000 micrometres, which is
// 200 / 200 = 1 mm.
KvRuler::Scale KvRuler::scaleFor(bool metric, int zoom_factor)
{
    if (metric)
    {
        switch (zoom_factor)
        {
            case 200: return {{500, 400, 300, 200, 100, 0, 100, 200, 300, 400, 500}, true};
            case 100: return {{1000, 800, 600, 400, 200, 0, 200, 400, 600, 800, 1000}, true};
            case 50: return {{2000, 1500, 1000, 500, 0, 500, 1000, 1500, 2000}, false};
            default: break;
        }
    }
    else
    {
        switch (zoom_factor)
        {
            case 200: return {{20, 15, 10, 5, 0, 5, 10, 15, 20}, false};
            case 100: return {{40, 30, 20, 10, 0, 10, 20, 30, 40}, true};
            case 50: return {{80, 60, 40, 20, 0, 20, 40, 60, 80}, false};
            default: break;
        }
    }
    KV_ASSERT(!"Unexpected Zoom Factor");
    return {};
}

// Rounds down to a quarter pixel: tick 1 of 8 over a span of 101 after a margin of 50 lies at
// 62.625 and gives 62.5. parts must not be 0.
float KvRuler::tickX(int j, int parts, float span, int margin)
{
    return std::floor(4.0f * (static_cast<float>(j) * span / static_cast<float>(parts) + static_cast<float>(margin)))
           / 4.0f;
}

void KvRuler::setPixelsPerMillimetre(float pixels_per_mm)
{
    m_pixels_per_mm = pixels_per_mm;
    resized();
}

void KvRuler::center()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    const int p = parent->getWidth();
    const int q = parent->getHeight();
    // This sets the centre, not the top: in a parent 600 high it is (600 - 35) / 2 - 10 = 272, so
    // the lower edge ends about 10 pixels above the middle.
    setCentrePosition(p / 2, (q - getHeight()) / 2 - 10);
    storeRelativeCentre();
}

void KvRuler::storeRelativeCentre()
{
    auto* parent = getParentComponent();
    // A parent without size gives no fraction: the last one stays.
    if (parent == nullptr || parent->getWidth() <= 0 || parent->getHeight() <= 0)
        return;
    m_relative_centre = {(static_cast<float>(getX()) + static_cast<float>(getWidth()) * 0.5f)
                             / static_cast<float>(parent->getWidth()),
                         (static_cast<float>(getY()) + static_cast<float>(getHeight()) * 0.5f)
                             / static_cast<float>(parent->getHeight())};
}

void KvRuler::resized()
{
    // Millimetres times zoom; 203.2 mm are 8000 mil. Metric at zoom 200 with 500 pixels per mm
    // gives 2 * 50 + 500 * 200 / 200 = 600 pixels.
    const float k = m_metric ? 200.0f : 203.2f;
    const int width = static_cast<int>(static_cast<float>(2 * m_margin)
                                       + m_pixels_per_mm * k / static_cast<float>(m_zoom_factor));
    // The nested call finds the size already right, which ends the recursion.
    if (width != getWidth() || getHeight() != 35)
        setSize(width, 35); // lays out again through resized()
    auto* parent = getParentComponent();
    // Without a picture size there is no place to take or keep yet.
    if (parent == nullptr || parent->getWidth() <= 0 || parent->getHeight() <= 0)
        return;
    if (m_positioned)
    {
        setCentrePosition(static_cast<int>(static_cast<float>(parent->getWidth()) * m_relative_centre.x),
                          static_cast<int>(static_cast<float>(parent->getHeight()) * m_relative_centre.y));
        return;
    }
    center();
    m_positioned = true;
}

void KvRuler::mouseDown(const juce::MouseEvent& event)
{
    m_dragger.startDraggingComponent(this, event);
}

void KvRuler::mouseDrag(const juce::MouseEvent& event)
{
    const int h = getHeight();
    const int w = getWidth();
    // The amounts for top and bottom exceed the ruler's height, so it cannot leave the parent
    // there; sideways, half of it may. They are set on each drag because the width changes.
    m_constrainer.setMinimumOnscreenAmounts(h + 5, w / 2, h + 5, w / 2);
    m_dragger.dragComponent(this, event, &m_constrainer);
}

void KvRuler::mouseUp(const juce::MouseEvent&)
{
    storeRelativeCentre();
}

void KvRuler::mouseDoubleClick(const juce::MouseEvent&)
{
    if (m_command_handler != nullptr)
        m_command_handler->executeCommand(KvCommandIdentifier::AnalysisCenterScopeRuler);
}

void KvRuler::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int m = m_margin;
    const float span = static_cast<float>(w - 2 * m);
    const float bottom = static_cast<float>(h);
    g.setColour(juce::Colours::black.withAlpha(0.4f));
    g.fillRect(30, 0, w - 37, h);

    const Scale scale = scaleFor(m_metric, m_zoom_factor);
    g.setColour(styleColour(24));
    g.setFont(styleFont(4));
    const int count = static_cast<int>(scale.labels.size());
    for (int i = 0; i < count; ++i)
    {
        const float x = tickX(i, count - 1, span, m);
        g.fillRect(juce::Rectangle<float>(x, bottom - 10.0f, 1.0f, 10.0f));
        g.drawText(juce::String(scale.labels[static_cast<std::size_t>(i)]), static_cast<int>(x - 25.0f), h - 30, 50,
                   20, juce::Justification::centredTop, true);
    }
    const juce::String unit =
        m_metric ? KV::Util::KvStringConverter::getUTF8Character(KV::Util::UTF8Character::Micrometer) : juce::String("mil");
    g.drawText(unit, static_cast<int>(static_cast<float>(m) + span), h - 30, 50, 20, juce::Justification::centredTop,
               true);
    if (count < 2)
        return;

    const int intervals = count - 1;
    // Ten major intervals that are halved give 20 parts, where odd j are the midpoints; eight that
    // are fifthed give 40, where multiples of 5 are the long ticks already drawn.
    const int minor_parts = scale.halving ? 2 * intervals : 5 * intervals;
    for (int j = 0; j <= minor_parts; ++j)
    {
        const bool minor = scale.halving ? j % 2 == 1 : j % 5 != 0;
        if (minor)
            g.fillRect(juce::Rectangle<float>(tickX(j, minor_parts, span, m), bottom - 8.0f, 1.0f, 8.0f));
    }
    const int fine_parts = 10 * intervals;
    for (int j = 0; j <= fine_parts; ++j)
    {
        if (j % 10 == 0)
            continue;
        // Of the tenths, those under a minor tick are left out: the fifth one when halving, the
        // even ones otherwise.
        const bool fine = scale.halving ? j % 5 != 0 : j % 2 == 1;
        if (fine)
            g.fillRect(juce::Rectangle<float>(tickX(j, fine_parts, span, m), bottom - 6.0f, 1.0f, 6.0f));
    }
}
} // namespace KV::UI
