#pragma once

#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "InterfaceManagement/InterfaceManager.h"

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <limits>
#include <memory>

namespace KV::UI
{
// Content of the progress window: a text, a bar and a cancel button, shown
// in a modeless alert window while long work runs. Message thread only.
class KvProgressBar : public juce::Component
{
public:
    KvProgressBar()
    {
        addAndMakeVisible(m_label);
        addAndMakeVisible(m_bar);
        addAndMakeVisible(m_cancel_button);
        m_cancel_button.onClick = [this] {
            m_cancelled = true;
            if (m_cancel_callback)
                m_cancel_callback();
            setVisible(false);
        };
        if (InterfaceManager().hasInterface<KV::Resources::KvITextTranslationHandler>())
            m_cancel_button.setButtonText(KV::Resources::translate(KV::Resources::TextIdDialogButtonsCancel));
        setSize(280, 85);
    }

    ~KvProgressBar() override { closeProgressWindow(); }

    void showProgressWindow()
    {
        m_window.reset();
        m_window_open = true;
        // Without a screen (tests, CI) there is nothing to show the window on.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return;
        m_window = std::make_unique<juce::AlertWindow>("", "", juce::MessageBoxIconType::NoIcon);
        m_window->addCustomComponent(this);
        m_window->setSize(280, 85);
        m_window->enterModalState(false);
    }

    void closeProgressWindow()
    {
        if (!m_window_open)
            return;
        m_window_open = false;
        if (m_window != nullptr)
        {
            m_window->exitModalState(m_cancelled ? std::numeric_limits<int>::min() : 0);
            m_window->removeCustomComponent(0);
            m_window.reset();
        }
    }

    void setProgress(double progress)
    {
        m_progress = progress;
        if (progress >= 1.0)
        {
            m_cancelled = false;
            setVisible(false);
        }
        else
            setVisible(true);
    }

    void setText(const juce::String& text) { m_label.setText(text, juce::dontSendNotification); }
    void setCancelCallback(std::function<void()> callback) { m_cancel_callback = std::move(callback); }
    void setCancelButtonVisible(bool visible)
    {
        m_cancel_button.setVisible(visible);
        m_cancel_button.setEnabled(visible);
    }

    juce::String getText() const { return m_label.getText(); }
    double getProgress() const { return m_progress; }
    bool isWindowOpen() const { return m_window_open; }
    bool isCancelButtonVisible() const { return m_cancel_button.isVisible(); }
    void clickCancel() { m_cancel_button.onClick(); }

    void resized() override
    {
        auto area = getLocalBounds().reduced(8);
        m_label.setBounds(area.removeFromTop(20));
        m_cancel_button.setBounds(area.removeFromBottom(24).withSizeKeepingCentre(80, 24));
        m_bar.setBounds(area.reduced(0, 4));
    }

private:
    double m_progress = 0.0;
    juce::Label m_label;
    juce::ProgressBar m_bar{m_progress};
    juce::TextButton m_cancel_button;
    std::function<void()> m_cancel_callback;
    bool m_cancelled = false;
    bool m_window_open = false;
    std::unique_ptr<juce::AlertWindow> m_window;
};
} // namespace KV::UI
