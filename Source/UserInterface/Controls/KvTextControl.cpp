/*
 * Edits a string item in a multi-line field and writes it back through commit() when the editor
 * loses the focus. Escape takes the same path, so it keeps the typed text instead of discarding
 * it. The text last shown or written decides whether there is anything to write.
 */
#include "UserInterface/Controls/KvTextControl.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Controls/KvBoundControlSupport.h"

namespace KV::UI
{
KvTextControl::KvTextControl(KV::Data::KvProjectDataType<std::string>& item)
    : m_data(item), m_notification_action(KV::Data::KvNotificationChangeInfo::getCurrentAction())
{
    setUpNameLabel(*this, m_name_label, m_data);
    addAndMakeVisible(m_editor);
    m_editor.setMultiLine(true, true);
    m_editor.setReturnKeyStartsNewLine(true);
    // Kept as the starting point for commit(), so merely passing the focus through the field
    // writes nothing.
    m_shown_text = juce::String::fromUTF8(m_data.get().c_str());
    m_editor.setText(m_shown_text, false);
    m_editor.onFocusLost = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { commit(); });
    m_editor.onEscapeKey = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { giveAwayKeyboardFocus(); });
}

KvTextControl::~KvTextControl() = default;

void KvTextControl::commit()
{
    const juce::String text = m_editor.getText();
    if (text == m_shown_text)
        return;
    writeAsUser(m_data, text.toStdString(), m_notification_action);
    // Updated after the write: if that throws, the text still counts as changed and the next loss
    // of focus tries again.
    m_shown_text = text;
}

void KvTextControl::resized()
{
    const float d11 = styleDimension(11);
    if (getHeight() == 0)
        setBounds(getX(), getY(), getWidth(), static_cast<int>(d11));
    m_name_label.setSize(static_cast<int>(getWidth() * 0.4), static_cast<int>(d11));
    KvLayout::relative(this, m_name_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, 0, 0);
    // The editor takes the width the name leaves: at width 500 the name gets 200 and the editor
    // 300.
    m_editor.setSize(getWidth() - m_name_label.getRight(), 100);
    KvLayout::relative(m_name_label, m_editor, KvLayout::AttachRight | KvLayout::AlignTopEdge, 0, 0);
}
} // namespace KV::UI
