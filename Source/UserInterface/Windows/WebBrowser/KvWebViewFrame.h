#pragma once

#include <JuceHeader.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <chrono>
#include <memory>

#include "KvWebViewPipes.h"

namespace KV::UI
{
// The framework's web view inside a help view, which hands its page events
// and its painting to the help view. The framework's reader of the web
// process hands each event to the message thread and waits for it without
// limit, and its destructor waits for that reader without limit: destroyed on
// the message thread while an event waited, or after the message loop ended,
// it never returned. takeDown() ends the reader and destroys the frame once
// the reader has ended: at once when no event waits (the reader ends at its
// next turn), else once the message loop has handled the waiting event; a
// frame whose event is never handled (the loop has ended) stays until the
// program ends, its reader untouched.
class KvWebViewFrame final : public juce::WebBrowserComponent
{
public:
    // The help view; called on the message thread.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual bool pageAboutToLoad(const juce::String& new_url) = 0;
        virtual void pageFinishedLoading(const juce::String& url) = 0;
        virtual bool pageLoadHadNetworkError(const juce::String& error_info) = 0;
        virtual void newWindowAttemptingToLoad(const juce::String& new_url) = 0;
        virtual void paintBehindPage(juce::Graphics& g) = 0;
    };

    explicit KvWebViewFrame(Owner& owner);
    // Only through takeDown().
    ~KvWebViewFrame() override;

    // Message thread only. Events the web process sends from now on are
    // not heard; the page stays as it is. More calls do nothing.
    void letGoOfWebProcess();
    // Message thread only. From now on the owner hears nothing and the
    // frame leaves its parent.
    static void takeDown(std::unique_ptr<KvWebViewFrame> frame);

    void paint(juce::Graphics& g) override;
    bool pageAboutToLoad(const juce::String& new_url) override;
    void pageFinishedLoading(const juce::String& url) override;
    bool pageLoadHadNetworkError(const juce::String& error_info) override;
    void newWindowAttemptingToLoad(const juce::String& new_url) override;

private:
    // Waits at most `bound` for the reader to end.
    bool hasReaderEnded(std::chrono::milliseconds bound) const;
    static void destroyEnded();

    Owner* m_owner;
    KV::KvWebViewPipes m_pipes;
    // The framework starts its reader only once its web process has shown
    // its window, which it then embeds as this frame's child.
    bool m_reader_started = false;
    bool m_let_go = false;
    bool m_reader_handing_over = false;
};
} // namespace KV::UI
