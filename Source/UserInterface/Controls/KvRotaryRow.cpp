/*
 * Holds what the rotary controls share: the layout, and the routing of knob moves to applyPosition
 * and of typed text to applyTyped. The derived class sets m_value there and calls
 * updateValueLabel, which also records the text that the next edit is compared with. The
 * constructor leaves the value field empty, so a derived constructor has to fill m_value, place
 * the knob and update the label itself.
 */
#include "UserInterface/Controls/KvRotaryRow.h"

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "UserInterface/Appearance/KvLayout.h"

namespace KV::UI
{
KvRotaryRow::KvRotaryRow(const juce::String& name, const char* unit_key, int decimals, int value_label_width,
                         int unit_label_width)
    : m_notification_action(KV::Data::KvNotificationChangeInfo::getCurrentAction()),
      m_decimals(decimals),
      m_value_label_width(value_label_width),
      m_unit_label_width(unit_label_width)
{
    addAndMakeVisible(m_knob);
    m_knob.onValueChange = [this](double position, bool final) {
        // Starting from the given position leaves the knob a usable result if applyPosition does
        // not finish. The reference to this local holds because the wrapped callable is run at
        // once.
        double shown = position;
        KV::ErrorHandling::KvTryCatchWrappedCallable([this, &shown, position, final] {
            shown = applyPosition(position, final);
        })();
        return shown;
    };
    addAndMakeVisible(m_name_label);
    m_name_label.setText(name, juce::dontSendNotification);
    m_name_label.setBorderSize(juce::BorderSize<int>(0));
    addAndMakeVisible(m_value_label);
    m_value_label.setJustificationType(juce::Justification::centredRight);
    m_value_label.setColour(juce::Label::textColourId, styleColour(1));
    m_value_label.setBorderSize(juce::BorderSize<int>(0));
    // A single click opens the editor, and losing the focus keeps the typed text instead of
    // discarding it.
    m_value_label.setEditable(true, false, false);
    m_value_label.onEditorHide = KV::ErrorHandling::KvTryCatchWrappedCallable([this] {
        const juce::String text = m_value_label.getText();
        // Escape, or Return on the text as shown: nothing to write.
        if (text == m_shown_text)
            return;
        // Text that does not start with a number leaves the value as it was.
        const juce::String trimmed = text.trimStart();
        // Leading signs and then dots are stripped to find the first digit, and at most two
        // characters may go: "-.5" loses two and passes, "+-.5" loses three and is refused. A lone
        // "-" leaves no digit and is refused as well.
        const juce::String digits = trimmed.trimCharactersAtStart("+-").trimCharactersAtStart(".");
        if (trimmed.isEmpty() || !juce::CharacterFunctions::isDigit(digits[0]) ||
            trimmed.length() - digits.length() > 2)
        {
            // Puts the text of the unchanged value back in place of the refused input.
            updateValueLabel();
            return;
        }
        applyTyped(trimmed.getDoubleValue());
    });
    addAndMakeVisible(m_unit_label);
    m_unit_label.setJustificationType(juce::Justification::centredLeft);
    m_unit_label.setColour(juce::Label::textColourId, styleColour(25));
    m_unit_label.setBorderSize(juce::BorderSize<int>(0));
    m_unit_label.setText(KV::Util::KvStringConverter::getUnitDisplayName(unit_key), juce::dontSendNotification);
}

KvRotaryRow::~KvRotaryRow() = default;

void KvRotaryRow::setUnitText(const juce::String& text)
{
    m_unit_text = text;
    m_unit_label.setText(text, juce::dontSendNotification);
    resized();
}

void KvRotaryRow::updateValueLabel()
{
    // The value itself keeps its precision: 3.4 without decimals shows "3", and confirming that
    // "3" does not overwrite the 3.4.
    m_shown_text = m_decimals <= 0 ? juce::String(juce::roundToInt(m_value)) : juce::String(m_value, m_decimals);
    m_value_label.setText(m_shown_text, juce::dontSendNotification);
}

void KvRotaryRow::resized()
{
    // A width of 0 or less selects the style's own width.
    const int unit_width = m_unit_label_width > 0 ? m_unit_label_width : static_cast<int>(styleDimension(17));
    const int value_width = m_value_label_width > 0 ? m_value_label_width : static_cast<int>(styleDimension(18));
    const int knob_size = static_cast<int>(styleDimension(14));
    m_unit_label.setSize(unit_width, getHeight());
    KvLayout::relative(this, m_unit_label, KvLayout::AlignTopEdge | KvLayout::AlignRightEdge, 0, 0);
    m_value_label.setSize(value_width, getHeight());
    KvLayout::relative(m_unit_label, m_value_label, KvLayout::AlignTopEdge | KvLayout::AttachLeft, styleDimension(7),
                       0);
    m_knob.setSize(knob_size, knob_size);
    KvLayout::relative(m_value_label, m_knob, KvLayout::CenterVertically | KvLayout::AttachLeft, 0, 0);
    // The name gets the space left of the knob, so the knob must be placed first. In a row of 300
    // with unit 30, gap 5, value 50 and knob 20, that is 195.
    m_name_label.setSize(m_knob.getX(), getHeight());
    KvLayout::relative(this, m_name_label, KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge, 0, 0);
}
} // namespace KV::UI
