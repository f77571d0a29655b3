/*
 * Gives the rows of the tracks tree their common column widths, time labels and highlight band.
 * Widths are measured from a label's font, so setUpTimeLabel has to run before layoutTimeColumns,
 * which a row calls when it is resized.
 */
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentBase.h"

#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"

namespace KV::UI
{
KvTracksTreeViewComponentBase::KvTracksTreeViewComponentBase()
    : m_project_handler(InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>())
{
}

KvTracksTreeViewComponentBase::~KvTracksTreeViewComponentBase() = default;

float KvTracksTreeViewComponentBase::timeColumnWidth(const juce::Label& label)
{
    const auto border = label.getBorderSize();
    // Whole pixels up: a column a fraction too narrow would cut the time short.
    return std::ceil(label.getFont().getStringWidthFloat("00:00.000")) +
           static_cast<float>(border.getLeft() + border.getRight());
}

float KvTracksTreeViewComponentBase::numberColumnWidth(const juce::Label& label)
{
    // Twice the width of two digits leaves room around the number: if "00" measures 14 pixels, the
    // column is 28 wide.
    return 2.0f * label.getFont().getStringWidthFloat("00");
}

void KvTracksTreeViewComponentBase::setUpTimeLabel(juce::Label& label, juce::Colour colour, const juce::Font& font,
                                                   int samples)
{
    addAndMakeVisible(label);
    label.setInterceptsMouseClicks(false, false);
    label.setColour(juce::Label::textColourId, colour);
    label.setFont(font);
    label.setJustificationType(juce::Justification::centredRight);
    label.setMinimumHorizontalScale(1.0f);
    label.setText(KV::Util::KvStringConverter::samplesToTimeString(samples, false), juce::dontSendNotification);
}

void KvTracksTreeViewComponentBase::layoutTimeColumns(juce::Label& start, juce::Label& duration)
{
    const float g = styleDimension(7);
    // Measured on the start label alone, so both labels need the same font and borders.
    const int tw = static_cast<int>(timeColumnWidth(start));
    duration.setSize(tw, getHeight());
    // The duration column is placed first because the start column takes its position and size
    // from it.
    KvLayout::relative(this, duration, KvLayout::AlignTopEdge | KvLayout::AlignRightEdge, g, 1.0f);
    KvLayout::relative(duration, start, KvLayout::AttachLeft | KvLayout::EqualSize | KvLayout::AlignTopEdge, g, 0.0f);
}

void KvTracksTreeViewComponentBase::fillRowBand(juce::Graphics& g, juce::Colour colour)
{
    const int margin = static_cast<int>(styleDimension(7));
    g.setColour(colour);
    // With a margin of 6, a row 200 wide is filled from 6 over 188 pixels. A row narrower than
    // both margins gives zero instead of a negative width.
    g.fillRect(margin, 0, juce::jmax(0, getWidth() - 2 * margin), getHeight());
}
} // namespace KV::UI
