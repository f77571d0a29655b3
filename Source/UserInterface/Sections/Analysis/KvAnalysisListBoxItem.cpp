/*
 * Turns an issue into translated texts and lays them out as one row of labels over a painted
 * background with a level icon. setIssue fills the labels and then calls resized, which reads the
 * label texts back to find the caption widths and whether the duration pair is shown. paint takes
 * the icon's height from the cause label, so it relies on a finished layout. An undefined level
 * stands for an empty row: paint then draws nothing and the value texts are blank. wholeText draws
 * on the same texts but needs no row.
 */
#include "UserInterface/Sections/Analysis/KvAnalysisListBoxItem.h"

#include <algorithm>
#include <cmath>

#include "Components/FileHandlers/Reports/KvIssueReportTexts.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "UserInterface/Appearance/KvLayout.h"

namespace KV::UI
{
using KV::Data::KvAnalysisParameter;
using KV::Data::KvIssueLevel;
using namespace KV::Resources;

namespace
{
struct IssueRowTexts
{
    juce::String cause_title;
    juce::String description;
    juce::String fix;
};

// Chooses the texts by parameter and level. Width and Land have separate error texts that leave
// the value out, while Depth and Velocity use their warning texts at every level. For example,
// Width at Warning puts the value in place of MinValue, whereas Width at Error shows a fixed
// description.
IssueRowTexts issueRowTexts(KvAnalysisParameter parameter, KvIssueLevel level, const juce::String& value)
{
    const bool warning = level == KvIssueLevel::Warning;
    switch (parameter)
    {
    case KvAnalysisParameter::Width:
        return {translate(warning ? TextIdIssueCauseGrooveWidthWarningTitle : TextIdIssueCauseGrooveWidthErrorTitle),
                warning ? translateAndReplace(TextIdIssueCauseGrooveWidthWarningDescription, {"MinValue", value})
                        : translate(TextIdIssueCauseGrooveWidthErrorDescription),
                translate(TextIdIssueFixReduceStereoWidthDescription)};
    case KvAnalysisParameter::Depth:
        return {translate(TextIdIssueCauseGrooveDepthWarningTitle),
                translateAndReplace(TextIdIssueCauseGrooveDepthWarningDescription, {"PeakValue", value}),
                translate(TextIdIssueFixReduceStereoWidthDescription)};
    case KvAnalysisParameter::Land:
        return {translate(warning ? TextIdIssueCauseLandWidthWarningTitle : TextIdIssueCauseLandWidthErrorTitle),
                warning ? translateAndReplace(TextIdIssueCauseLandWidthWarningDescription, {"MinValue", value})
                        : translate(TextIdIssueCauseLandWidthErrorDescription),
                translate(TextIdIssueFixIncreaseLandDescription)};
    case KvAnalysisParameter::Velocity:
        return {translate(TextIdIssueCauseNeedleVelocityWarningTitle),
                translateAndReplace(TextIdIssueCauseNeedleVelocityWarningDescription, {"PeakValue", value}),
                translate(TextIdIssueFixReduceTrebleDescription)};
    }
    // Reached only by a parameter outside the four cases; the row then has a visible placeholder
    // as its cause and neither description nor fix.
    return {"??", {}, {}};
}

// The value comes from m_peak_value for every parameter, even where the placeholder in the text is
// called MinValue.
IssueRowTexts issueRowTexts(const KV::Data::KvIssue& issue, bool displayUnitsMetric)
{
    const KvAnalysisParameter parameter = issue.m_parameter.get();
    const juce::String value = KV::FileHandling::KvIssueReportTexts::valueText(
        parameter, issue.m_peak_value.get(), displayUnitsMetric,
        KV::Util::KvStringConverter::getUTF8Character(KV::Util::UTF8Character::NarrowNoBreakSpace));
    return issueRowTexts(parameter, issue.m_level.get(), value);
}
// The text, or as much of it as fits the width followed by an ellipsis.
juce::String fittedLine(const juce::String& text, const juce::Font& font, float width)
{
    if (font.getStringWidthFloat(text) <= width)
        return text;
    const juce::String ellipsis = juce::String::charToString(static_cast<juce::juce_wchar>(0x2026));
    // Drops one more character per pass and measures again with the ellipsis included. If all
    // characters were equally wide and eight fitted, "Groove width" would fail down to "Groove w"
    // plus ellipsis (nine), then cut to "Groove ", lose its trailing space and fit as "Groove"
    // plus ellipsis (seven).
    for (int length = text.length() - 1; length > 0; --length)
    {
        const juce::String shortened = text.substring(0, length).trimEnd() + ellipsis;
        if (font.getStringWidthFloat(shortened) <= width)
            return shortened;
    }
    // Returned even when the ellipsis alone is wider than the space, so a text that did not fit
    // still leaves a mark.
    return ellipsis;
}
} // namespace

juce::String KvAnalysisListBoxItem::wholeText(const KV::Data::KvIssue& issue, bool displayUnitsMetric)
{
    const KvIssueLevel level = issue.m_level.get();
    // An issue without a level gives an empty string, so the row has no tooltip text.
    if (level == KvIssueLevel::Undefined)
        return {};
    const auto texts = issueRowTexts(issue, displayUnitsMetric);
    return translateEnum(level) + ": " + texts.cause_title + "\n" + texts.description + " " + texts.fix;
}

KvAnalysisListBoxItem::KvAnalysisListBoxItem()
{
    // Set-up shared by all six labels. A colour index of 0 keeps the default text colour, as for
    // m_text_label, and right is set for the time column, whose texts end at a common edge.
    const auto add = [this](juce::Label& label, int colour, bool right, const juce::String& text)
    {
        label.setText(text, juce::dontSendNotification);
        if (colour > 0)
            label.setColour(juce::Label::textColourId, styleColour(colour));
        if (right)
            label.setJustificationType(juce::Justification::centredRight);
        // A minimum scale of 1 stops the label from squeezing its glyphs to fit; text that is too
        // long is wrapped or cut instead.
        label.setMinimumHorizontalScale(1.0f);
        addAndMakeVisible(label);
    };
    add(m_cause_label, 2, false, {});
    add(m_start_value_label, 25, true, {});
    add(m_duration_value_label, 25, true, {});
    add(m_start_caption_label, 3, true, translate(TextIdMainAnalysisSectionStart));
    add(m_duration_caption_label, 3, true, translate(TextIdMainAnalysisSectionDuration));
    add(m_text_label, 0, false, {});
    // Neither the row nor its labels take clicks, so these reach the list box, which handles
    // selection and double-clicks.
    setInterceptsMouseClicks(false, false);
}

KvAnalysisListBoxItem::~KvAnalysisListBoxItem() = default;

void KvAnalysisListBoxItem::clear()
{
    // The captions keep their texts. The emptied duration value is what makes resized hide the
    // duration pair.
    for (auto* label : {&m_cause_label, &m_start_value_label, &m_duration_value_label, &m_text_label})
        label->setText({}, juce::dontSendNotification);
    m_level_text.clear();
    m_cause_title.clear();
    // Must be reset before resized, which for a defined level would write a line break back into
    // the emptied cause label.
    m_level = KvIssueLevel::Undefined;
    resized();
    repaint();
}

void KvAnalysisListBoxItem::setIssue(const KV::Data::KvIssue& issue, bool displayUnitsMetric)
{
    const KvIssueLevel level = issue.m_level.get();
    // A reused row must not go on showing the issue it held before.
    if (level == KvIssueLevel::Undefined)
    {
        clear();
        return;
    }
    const auto texts = issueRowTexts(issue, displayUnitsMetric);

    m_level_text = translateEnum(level);
    m_cause_title = texts.cause_title;
    // Holds the full title only until resized below, which replaces it with one cut to the label's
    // width.
    m_cause_label.setText(m_level_text + "\n" + m_cause_title, juce::dontSendNotification);
    m_text_label.setText(texts.description + " " + texts.fix, juce::dontSendNotification);

    using KV::Util::KvStringConverter;
    const int start = issue.m_start_sample.get();
    m_start_value_label.setText(KvStringConverter::samplesToTimeString(start, false), juce::dontSendNotification);
    // Widened before the subtraction, so positions far apart cannot overflow int at this point.
    const long long duration = static_cast<long long>(issue.m_stop_sample.get()) - start;
    // A span under two samples counts as a moment. Start 1000 and stop 1001 give 1, so the caption
    // switches to the "at" text and no duration is shown; stop 1002 gives 2 and shows both times.
    // The caption is set in both branches because a reused row may hold the other one.
    if (duration >= 2)
    {
        m_start_caption_label.setText(translate(TextIdMainAnalysisSectionStart), juce::dontSendNotification);
        m_duration_value_label.setText(KvStringConverter::samplesToTimeString(static_cast<int>(duration), false),
                                       juce::dontSendNotification);
    }
    else
    {
        m_start_caption_label.setText(translate(TextIdMainAnalysisSectionAt), juce::dontSendNotification);
        m_duration_value_label.setText({}, juce::dontSendNotification);
    }
    // Set before resized, which fits the title only for a defined level. The caption and duration
    // texts must be in place by then too, as the layout measures them.
    m_level = level;
    resized();
    repaint();
}

// Works from the right edge inwards: start time, its caption, the duration pair below, then the
// cause in the width left over and the text under the cause. Each step reads bounds set by an
// earlier one, so the order matters.
void KvAnalysisListBoxItem::resized()
{
    const float icon = styleDimension(19);
    const float m = styleDimension(7);
    const float e = styleDimension(6);
    const juce::Font font = m_start_value_label.getFont();
    const float fh = font.getHeight();
    // One fixed width for both times keeps the captions at the same distance from the edge,
    // whatever digits are shown.
    const int time_width = font.getStringWidth("00:00.000");
    // Centres the first line half an icon plus one margin below the top. With an icon of 20, a
    // margin of 8 and a font height of 14 this gives 10 + 8 - 7 = 11.
    const int top = static_cast<int>(std::nearbyint(0.5f * icon + m - 0.5f * fh));
    const int line = static_cast<int>(std::nearbyint(fh));
    const int w = getWidth();
    const int h = getHeight();

    const juce::BorderSize<int> none(0);
    m_start_value_label.setBorderSize(none);
    m_start_value_label.setBounds(w - time_width - static_cast<int>(e), top, time_width, line);

    // Captions are measured rather than fixed, because their texts are translated and the start
    // caption changes with the issue.
    const auto captionWidth = [](const juce::Label& label)
    { return label.getFont().getStringWidth(label.getText()); };
    m_start_caption_label.setBorderSize(none);
    m_start_caption_label.setSize(captionWidth(m_start_caption_label), line);
    KvLayout::relative(m_start_value_label, m_start_caption_label, KvLayout::AttachLeft | KvLayout::AlignBottomEdge, m,
                       0.0f);

    const bool has_duration = m_duration_value_label.getText().isNotEmpty();
    m_duration_value_label.setVisible(has_duration);
    m_duration_caption_label.setVisible(has_duration);
    if (has_duration)
    {
        m_duration_value_label.setBorderSize(none);
        m_duration_value_label.setSize(time_width, line);
        KvLayout::relative(m_start_value_label, m_duration_value_label,
                           KvLayout::AttachBelow | KvLayout::AlignRightEdge, 0.0f, 0.0f);
        m_duration_caption_label.setBorderSize(none);
        m_duration_caption_label.setSize(captionWidth(m_duration_caption_label), line);
        KvLayout::relative(m_duration_value_label, m_duration_caption_label,
                           KvLayout::AttachLeft | KvLayout::AlignBottomEdge, m, 0.0f);
    }

    const int left = static_cast<int>(std::nearbyint(icon + 1.2f * m));
    // Room for two lines, the level above and the cause title below it.
    const int cause_height = 2 * static_cast<int>(std::nearbyint(m_cause_label.getFont().getHeight()));
    // The cause ends where the time captions begin (its border keeps them
    // apart): a title too long for a narrow list is cut short in its line
    // rather than drawn under "Duration" or wrapped out of the row; the
    // row's tooltip holds it whole.
    int captions = m_start_caption_label.getX();
    if (has_duration)
        captions = std::min(captions, m_duration_caption_label.getX());
    // In a very narrow row the captions can begin left of the cause; the width is then held at 0.
    m_cause_label.setBounds(left, top, std::max(0, captions - left), cause_height);
    if (m_level != KvIssueLevel::Undefined)
    {
        // Border and font come from the look-and-feel, as they do when the label is drawn, so the
        // measured width matches the visible one. The fit starts from the stored full title, not
        // from the label's text, so a shortened title grows back when the row is widened.
        auto& look = m_cause_label.getLookAndFeel();
        const auto room = static_cast<float>(
            look.getLabelBorderSize(m_cause_label).subtractedFrom(m_cause_label.getLocalBounds()).getWidth());
        m_cause_label.setText(m_level_text + "\n" + fittedLine(m_cause_title, look.getLabelFont(m_cause_label), room),
                              juce::dontSendNotification);
    }
    // Takes the height left below the cause less two margins: a row of 100 with the cause ending
    // at 40 and a margin of 8 leaves 44. Both sizes are held at 0 or more for rows too small to
    // hold the text.
    m_text_label.setSize(std::max(0, static_cast<int>(w - left - 2 * m)),
                         std::max(0, static_cast<int>(h - m_cause_label.getBottom() - 2 * m)));
    KvLayout::relative(m_cause_label, m_text_label, KvLayout::AttachBelow | KvLayout::AlignLeftEdge, 0.0f, 0.0f);
}

void KvAnalysisListBoxItem::paint(juce::Graphics& g)
{
    if (m_level == KvIssueLevel::Undefined)
        return;
    // A selected row is 1.3 times as bright. setSelected does not repaint by itself; the list
    // model calls it right after setIssue, whose repaint request is carried out later and so sees
    // the new flag.
    g.setColour(styleColour(37).withMultipliedBrightness(m_selected ? 1.3f : 1.0f));
    g.fillRoundedRectangle(1.5f, 1.5f, std::max(0.0f, static_cast<float>(getWidth()) - 3.0f),
                           std::max(0.0f, static_cast<float>(getHeight()) - 3.0f), 3.0f);

    const float icon = styleDimension(19);
    // Centres the icon on both lines of the cause label, so it follows the label if fonts or
    // margins change.
    const int centre = m_cause_label.getY() + m_cause_label.getHeight() / 2;
    // Every defined level other than Warning gets the second drawable. If the style has no
    // drawable for the index, the row is painted without an icon.
    if (const auto& drawable = styleDrawable(m_level == KvIssueLevel::Warning ? 2 : 3))
        drawable->drawWithin(g,
                             juce::Rectangle<float>(static_cast<float>(static_cast<int>(styleDimension(7))),
                                                    static_cast<float>(static_cast<int>(centre - 0.5f * icon)),
                                                    static_cast<float>(static_cast<int>(icon)),
                                                    static_cast<float>(static_cast<int>(icon))),
                             juce::RectanglePlacement::fillDestination, 1.0f);
}
} // namespace KV::UI
