#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCloseDialog.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvToggleButton.h"
#include "UserInterface/Windows/DialogWindow/KvIDialogBase.h"

namespace KV::UI
{
// Developer settings of the running process: the assertion mode, the core
// limit and the busy threads. Nothing is stored anywhere; Ok applies to the
// process and closes the hosting modal window (1), Cancel only closes it (2).
// CloseDialog for its own id closes it like the other dialogs (1), applying
// nothing: left open, it would keep the commands paused.
class KvDebugSettingsDialog final : public juce::Component,
                                    public KvUIComponent,
                                    public KV::Messaging::KvMessageListener<KvDebugSettingsDialog>,
                                    public KvIDialogBase
{
public:
    using MessageCloseDialog =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::CloseDialog, KV::Messaging::KvMessagePayloadCloseDialog>;

    KvDebugSettingsDialog();
    ~KvDebugSettingsDialog() override;

    void resized() override;
    void handleMessageCloseDialog(const MessageCloseDialog& message);

    // For tests.
    KvToggleButton& maxCpuCoresToggle() { return m_max_cpu_cores_toggle; }
    juce::Label& maxCpuCoresLabel() { return m_max_cpu_cores_label; }
    juce::Label& assertModeLabel() { return m_assert_mode_label; }
    juce::TextButton& okButton() { return m_ok_button; }
    juce::TextButton& cancelButton() { return m_cancel_button; }
    KvToggleButton& busyThreadsToggle() { return m_busy_threads_toggle; }
    juce::Label& busyThreadsLabel() { return m_busy_threads_label; }
    KvToggleButton& assertEnabledToggle() { return m_assert_enabled_toggle; }
    KvToggleButton& assertDisabledToggle() { return m_assert_disabled_toggle; }
    KvToggleButton& assertThrowErrorToggle() { return m_assert_throw_error_toggle; }
    KvToggleButton& assertThrowExceptionToggle() { return m_assert_throw_exception_toggle; }
    KvToggleButton& assertDebugBreakToggle() { return m_assert_debug_break_toggle; }

private:
    void applySettings();
    void closeDialog(int result);

    KvToggleButton m_max_cpu_cores_toggle;
    juce::Label m_max_cpu_cores_label;
    juce::Label m_assert_mode_label;
    juce::TextButton m_ok_button;
    juce::TextButton m_cancel_button;
    KvToggleButton m_busy_threads_toggle;
    juce::Label m_busy_threads_label;
    KvToggleButton m_assert_enabled_toggle;
    KvToggleButton m_assert_disabled_toggle;
    KvToggleButton m_assert_throw_error_toggle;
    KvToggleButton m_assert_throw_exception_toggle;
    KvToggleButton m_assert_debug_break_toggle;
};
} // namespace KV::UI
