/*
 * Keeps a row of name, path and two buttons in step with one folder item. The browse and reset
 * buttons both write through writeAsUser and then call updateDisplay, which reads the item back
 * and chooses between the default text and the full path. updateDisplay runs only at construction
 * and after these writes, so the row does not follow a change made to the item by another route.
 */
#include "UserInterface/Controls/KvFileControl.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Common/KvNativeFileChooser.h"
#include "UserInterface/Controls/KvBoundControlSupport.h"
#include "Utilities/KvFile.h"

namespace KV::UI
{
namespace
{
std::optional<juce::File> chooseFolderNatively(const juce::String& title, const juce::File& initial)
{
    const juce::File chosen = KvNativeFileChooser::chooseOne({title, initial, "", KvNativeFileChooser::Mode::Folder});
    // A default-constructed file stands for no choice; turning it into nullopt keeps an empty path
    // from being written to the item.
    if (chosen == juce::File())
        return std::nullopt;
    return chosen;
}
} // namespace

KvFileControl::KvFileControl(KV::Data::KvProjectDataType<juce::File>& item, juce::String title)
    : m_data(item), m_notification_action(KV::Data::KvNotificationChangeInfo::getCurrentAction())
{
    setUpNameLabel(*this, m_name_label, m_data);
    addAndMakeVisible(m_path_label);
    m_path_label.setJustificationType(juce::Justification::centredRight);
    m_path_label.setColour(juce::Label::textColourId, styleColour(25));
    m_path_label.setMinimumHorizontalScale(1.0f);
    m_path_label.setEditable(false, false, false);
    addAndMakeVisible(m_browse_button);
    m_browse_button.setButtonText("...");
    m_browse_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this, title] {
        // The chooser is looked up on each click, so a replacement also takes effect in controls
        // that already exist.
        const auto chosen = folderChooser() ? folderChooser()(title, m_data.get())
                                            : chooseFolderNatively(title, m_data.get());
        if (!chosen)
            return;
        writeAsUser(m_data, *chosen, m_notification_action);
        updateDisplay();
    });
    addAndMakeVisible(m_reset_button);
    m_reset_button.setDrawables(styleDrawable(29), 7);
    m_reset_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] {
        writeAsUser(m_data, m_data.getDefault(), m_notification_action);
        updateDisplay();
    });
    updateDisplay();
}

KvFileControl::~KvFileControl() = default;

KvFileControl::FolderChooser& KvFileControl::folderChooser()
{
    // One chooser serves all instances. It starts empty, which selects the operating system's
    // chooser.
    static FolderChooser chooser;
    return chooser;
}

KvFileControl::FolderChooser KvFileControl::setFolderChooser(FolderChooser chooser)
{
    return std::exchange(folderChooser(), std::move(chooser));
}

void KvFileControl::updateDisplay()
{
    const juce::File value = m_data.get();
    const juce::File fallback = m_data.getDefault();
    // Only the values are compared, so picking the default folder by hand hides the reset button
    // too.
    if (value == fallback)
    {
        m_reset_button.setVisible(false);
        m_path_label.setText("Default (" + KV::Util::KvFile::getDefaultApplicationPathDescription(fallback) + ")",
                             juce::dontSendNotification);
        return;
    }
    m_reset_button.setVisible(true);
    m_path_label.setText(value.getFullPathName(), juce::dontSendNotification);
}

void KvFileControl::resized()
{
    const float d6 = styleDimension(6);
    const float d7 = styleDimension(7);
    const float d11 = styleDimension(11);
    const float d15 = styleDimension(15);
    m_name_label.setSize(static_cast<int>(getWidth() * 0.4), getHeight());
    KvLayout::relative(this, m_name_label, KvLayout::AlignLeftEdge | KvLayout::CenterVertically, 0, 0);
    m_browse_button.setSize(static_cast<int>(d11), static_cast<int>(d11 * 0.75f));
    KvLayout::relative(this, m_browse_button, KvLayout::AlignRightEdge | KvLayout::CenterVertically, 0, 0);
    m_reset_button.setSize(static_cast<int>(d11), static_cast<int>(d11));
    KvLayout::relative(m_browse_button, m_reset_button, KvLayout::AttachLeft | KvLayout::CenterVertically, d7, 0);
    // The width of 0 is a placeholder: the label is attached to the name and then stretched to the
    // reset button, so both must be placed first. A hidden reset button is still laid out, so the
    // path ends at the same place either way.
    m_path_label.setSize(0, static_cast<int>(d15));
    KvLayout::relative(m_name_label, m_path_label, KvLayout::AttachRight | KvLayout::CenterVertically, 0, 0);
    KvLayout::relative(m_reset_button, m_path_label, KvLayout::Stretch | KvLayout::AttachLeft, d6, 0);
}
} // namespace KV::UI
