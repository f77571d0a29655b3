#pragma once

#include <JuceHeader.h>

#include <functional>

namespace KV::ThreadPool
{
// The progress window that the progress consumer drives. The user interface
// builds it and hands it to the consumer, so the pool never depends on the
// user interface. Every call comes on the message thread.
class KvIProgressWindow
{
public:
    virtual ~KvIProgressWindow() = default;

    virtual void showProgressWindow() = 0;
    virtual void closeProgressWindow() = 0;
    virtual void setText(const juce::String& text) = 0;
    // 0.0 to 1.0 is the fraction done.
    virtual void setProgress(double value) = 0;
    // An empty function removes the callback.
    virtual void setCancelCallback(const std::function<void()>& callback) = 0;
    virtual void setCancelButtonVisible(bool visible) = 0;
};
} // namespace KV::ThreadPool
