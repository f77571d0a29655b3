/*
 * Builds the four answer buttons through one helper, each bound to a fixed integer result, and
 * hands that result to the enclosing dialog window when a button is clicked. The dialog keeps no
 * answer, so whoever runs the window modally has to read it from there. Layout starts at the
 * bottom right corner and works leftwards.
 */
#include "UserInterface/Windows/MarkerDialog/KvMarkerDialog.h"

#include <cmath>

#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "UserInterface/Appearance/KvLayout.h"

namespace KV::UI
{
KvMarkerDialog::KvMarkerDialog()
{
    namespace Text = KV::Resources;
    addAndMakeVisible(m_title_label, -1);
    m_title_label.setText(Text::translate(Text::TextIdDialogAlertUseMarkersTitle), juce::dontSendNotification);

    // The response is turned into its integer when the button is set up, so the click handler
    // carries the value itself and needs no lookup of which button was pressed.
    const auto add_button = [this](juce::TextButton& button, const Text::TextKey& text, KvUserResponse response) {
        addAndMakeVisible(button, -1);
        button.setButtonText(Text::translate(text));
        button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable(
            [this, result = static_cast<int>(response)] { closeWithResult(result); });
    };
    // The plain button and the for-all button of a pair end with the same result, so the result
    // alone tells yes from no, not which of the two was clicked.
    add_button(m_no_button, Text::TextIdDialogButtonsNo, KvUserResponse::No);
    add_button(m_no_for_all_button, Text::TextIdDialogButtonsNoForAll, KvUserResponse::No);
    add_button(m_yes_button, Text::TextIdDialogButtonsYes, KvUserResponse::Yes);
    add_button(m_yes_for_all_button, Text::TextIdDialogButtonsYesForAll, KvUserResponse::Yes);
}

KvMarkerDialog::~KvMarkerDialog() = default;

void KvMarkerDialog::closeWithResult(int result)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

void KvMarkerDialog::paint(juce::Graphics&)
{
}

void KvMarkerDialog::resized()
{
    const float button_width = styleDimension(10);
    const float label_margin = styleDimension(4);
    const float button_height = styleDimension(11);
    const float button_gap = styleDimension(5);

    // The title is as wide as its text, however long, and never wraps.
    const juce::Font font = m_title_label.getFont();
    // Rounded up, because cutting the fraction off would leave the label narrower than its text:
    // 120.3 becomes 121, not 120.
    m_title_label.setSize(static_cast<int>(std::ceil(font.getStringWidthFloat(m_title_label.getText()))),
                          static_cast<int>(font.getHeight()));
    KvLayout::relative(this, m_title_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, label_margin, label_margin);

    m_yes_for_all_button.setSize(static_cast<int>(button_width), static_cast<int>(button_height));
    KvLayout::relative(this, m_yes_for_all_button, KvLayout::AlignRightEdge | KvLayout::AlignBottomEdge, button_gap,
                       button_gap);
    // Leftwards from there: Yes, No for all, No.
    const juce::Component* anchor = &m_yes_for_all_button;
    for (juce::Component* button : {static_cast<juce::Component*>(&m_yes_button), static_cast<juce::Component*>(&m_no_for_all_button),
                                    static_cast<juce::Component*>(&m_no_button)})
    {
        // EqualSize passes on the size of the anchor, so only the first button is sized by hand.
        KvLayout::relative(*anchor, *button, KvLayout::AttachLeft | KvLayout::EqualSize | KvLayout::AlignTopEdge,
                           button_gap, 0);
        anchor = button;
    }
}
} // namespace KV::UI
