/*
 * Lets the user pick existing files in a modal window and hands them back to a caller that waits.
 * The static function builds the content, gives it to a dialog window and stays in KvModalLoop
 * until that window leaves its modal state. Open, Return in the field and a double-click all end
 * in confirm, which closes with 1, while Cancel closes with 0. The files are read from the browser
 * only after a result of 1.
 */
#include "UserInterface/Common/KvFileChooserDialog.h"

#include <memory>

#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "UserInterface/Common/KvDialogs.h"
#include "UserInterface/Common/KvModalLoop.h"

namespace KV::UI
{
namespace
{
namespace Text = KV::Resources;
using KV::ErrorHandling::KvTryCatchWrappedCallable;

constexpr int dialog_width = 640;
constexpr int dialog_height = 480;
constexpr int button_width = 100;
constexpr int button_height = 26;
} // namespace

KvFileChooserDialog::KvFileChooserDialog(const juce::File& start_folder, const juce::String& pattern, bool several)
    : m_filter(pattern, {}, {}), m_browser(several, start_folder, &m_filter)
{
    addAndMakeVisible(m_browser);
    m_browser.addListener(this);
    m_browser.onConfirm = KvTryCatchWrappedCallable([this] { confirm(); });

    addAndMakeVisible(m_open_button);
    m_open_button.setButtonText(Text::translate(Text::TextIdDialogButtonsOpen));
    m_open_button.onClick = KvTryCatchWrappedCallable([this] { confirm(); });
    m_open_button.setEnabled(false);

    addAndMakeVisible(m_cancel_button);
    m_cancel_button.setButtonText(Text::translate(Text::TextIdDialogButtonsCancel));
    m_cancel_button.onClick = KvTryCatchWrappedCallable([this] { close(0); });

    setSize(dialog_width, dialog_height);
}

KvFileChooserDialog::~KvFileChooserDialog()
{
    // Unregisters while the browser member still exists; members are destroyed only after this
    // body.
    m_browser.removeListener(this);
}

juce::Array<juce::File> KvFileChooserDialog::browseForFilesToOpen(const juce::String& title,
                                                                  const juce::File& start_folder,
                                                                  const juce::String& pattern, bool several)
{
    auto content = std::make_unique<KvFileChooserDialog>(start_folder, pattern, several);
    // Stays valid after the move, because the window holds the content until it is destroyed on
    // return; the browser is still read after the wait.
    auto* dialog = content.get();
    const juce::Colour background = dialog->styleColour(6);
    const std::unique_ptr<juce::DialogWindow> window(
        KvDialogs::createModalWindow(std::move(content), title, nullptr, background));
    // The user can type a path at once.
    juce::Component::SafePointer<juce::TextEditor> field(&dialog->getBrowser().getFileField());
    // Queued so that it runs inside the modal loop, once the window is up. The safe pointer is
    // null if the dialog has gone by then.
    juce::MessageManager::callAsync(KvTryCatchWrappedCallable(
        [field]
        {
            if (field != nullptr && field->isShowing())
                field->grabKeyboardFocus();
        }));
    if (KvModalLoop::runModal(*window) != 1)
        return {};
    return dialog->getBrowser().getChosenFiles();
}

void KvFileChooserDialog::resized()
{
    const int margin = static_cast<int>(styleDimension(7));
    auto area = getLocalBounds().reduced(margin);
    auto buttons = area.removeFromBottom(button_height);
    area.removeFromBottom(margin);
    m_browser.setBounds(area);
    m_open_button.setBounds(buttons.removeFromRight(button_width));
    buttons.removeFromRight(margin);
    m_cancel_button.setBounds(buttons.removeFromRight(button_width));
}

void KvFileChooserDialog::selectionChanged()
{
    m_open_button.setEnabled(!m_browser.getChosenFiles().isEmpty());
}

void KvFileChooserDialog::fileClicked(const juce::File&, const juce::MouseEvent&)
{
}

void KvFileChooserDialog::fileDoubleClicked(const juce::File&)
{
    confirm();
}

void KvFileChooserDialog::browserRootChanged(const juce::File&)
{
    // Typed text is resolved against the folder shown, so a new folder can change whether it names
    // a file.
    selectionChanged();
}

void KvFileChooserDialog::confirm()
{
    // A double-click gets here without passing the Open button, so its enabled state alone is not
    // enough.
    if (!m_browser.getChosenFiles().isEmpty())
        close(1);
}

void KvFileChooserDialog::close(int result)
{
    // The result ends the wait in runModal and becomes its return value.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}
} // namespace KV::UI
