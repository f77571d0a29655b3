#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "Infrastructure/ThreadPool/KvIProgressWindow.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvDrawableButton.h"

namespace KV::UI
{
// The progress window of long operations: a line of text, a thin bar and,
// for work that can be cancelled, a small cancel button (also Escape), shown
// in a modal alert window without title, message or buttons. The progress
// consumer owns it and calls it on the message thread only.
class KvProgressBar : public juce::Component, public KvUIComponent, public KV::ThreadPool::KvIProgressWindow
{
public:
    // The keys the window does not use itself go to other_keys (none: they
    // go unheard): while it is open it takes every key of the application.
    explicit KvProgressBar(std::shared_ptr<juce::KeyListener> other_keys = nullptr);
    ~KvProgressBar() override;

    void showProgressWindow() override;
    void closeProgressWindow() override;
    void setText(const juce::String& text) override;
    void setProgress(double value) override;
    void setCancelCallback(const std::function<void()>& callback) override;
    void setCancelButtonVisible(bool visible) override;
    // What the cancel button and its Escape shortcut run.
    void cancel();

    void resized() override;

    // The open window, or null.
    juce::AlertWindow* getAlertWindow() const noexcept { return m_alert_window.get(); }

    static constexpr int WindowWidth = 280;
    static constexpr int WindowHeight = 85;

private:
    std::shared_ptr<juce::KeyListener> m_other_keys;
    std::unique_ptr<juce::AlertWindow> m_alert_window;
    std::function<void()> m_cancel_callback;
    juce::Label m_label;
    KvDrawableButton m_cancel_button;
    // What the bar shows, kept inside 0 to 1 (the bar reads it itself).
    double m_progress = 0.0;
    juce::ProgressBar m_progress_bar{m_progress};
    bool m_cancelled = false;
};
} // namespace KV::UI
