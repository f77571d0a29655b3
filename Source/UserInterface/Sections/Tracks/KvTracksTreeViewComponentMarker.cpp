/*
 * Shows one marker as a row with a slash sign, its type, start and duration. The texts are taken
 * from the item's marker once, in the constructor, while the selection is asked for at each paint.
 */
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentMarker.h"

#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemMarker.h"

namespace KV::UI
{
KvTracksTreeViewComponentMarker::KvTracksTreeViewComponentMarker(KvTracksTreeViewItemMarker& item) : m_item(item)
{
    const juce::Colour text_colour = styleColour(1);
    const juce::Colour time_colour = styleColour(25);
    const auto& marker = m_item.getMarker();

    addAndMakeVisible(m_slash_label);
    m_slash_label.setColour(juce::Label::textColourId, text_colour);
    m_slash_label.setText("//", juce::dontSendNotification);
    m_slash_label.setFont(styleFont(14));

    setUpTimeLabel(m_start_label, time_colour, styleFont(14), marker.start_sample);
    setUpTimeLabel(m_duration_label, time_colour, styleFont(14), marker.sample_count);

    addAndMakeVisible(m_type_label);
    m_type_label.setFont(styleFont(13));
    m_type_label.setColour(juce::Label::textColourId, text_colour);
    m_type_label.setMinimumHorizontalScale(1.0f);
    m_type_label.setText(KV::Resources::translateEnum(marker.type), juce::dontSendNotification);

    // Neither the row nor its labels take the mouse, so a press goes through to the component
    // behind.
    setInterceptsMouseClicks(false, false);
}

KvTracksTreeViewComponentMarker::~KvTracksTreeViewComponentMarker() = default;

void KvTracksTreeViewComponentMarker::paint(juce::Graphics& g)
{
    if (m_item.isSelected())
        fillRowBand(g, styleColour(1).withAlpha(0.3f));
}

void KvTracksTreeViewComponentMarker::resized()
{
    const float g = styleDimension(7);
    const int h = getHeight();
    // Comes before the type label is sized, since that label fills what is left up to the start
    // column.
    layoutTimeColumns(m_start_label, m_duration_label);
    m_slash_label.setSize(static_cast<int>(numberColumnWidth(m_slash_label)), h);
    KvLayout::relative(this, m_slash_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, g, 0.0f);
    // Ends 10 pixels short of the start column: with the slash label ending at 40 and the start
    // column at 300, the width is 250. In a row too narrow it becomes zero.
    m_type_label.setSize(juce::jmax(0, m_start_label.getX() - m_slash_label.getRight() - 10), h);
    KvLayout::relative(m_slash_label, m_type_label, KvLayout::AttachRight | KvLayout::AlignTopEdge, 0.0f, 0.0f);
}
} // namespace KV::UI
