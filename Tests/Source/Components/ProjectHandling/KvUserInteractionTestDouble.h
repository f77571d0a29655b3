#pragma once

#include "Components/ProjectHandling/KvIUserInteraction.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace KV::Test
{
// Answers every question with a scripted value and records what was asked;
// shows no window.
class KvUserInteractionTestDouble : public KV::UI::KvIUserInteraction
{
public:
    int showDialogUseMarkers(const juce::String& file_name) override
    {
        record("UseMarkers:" + file_name.toStdString());
        return m_use_markers.load();
    }
    int showDialogGrooveMustUpdate(juce::Component*) override
    {
        record("GrooveMustUpdate");
        return m_groove_must_update.load();
    }
    bool showDialogGrooveShouldUpdate(juce::Component*) override
    {
        record("GrooveShouldUpdate");
        return m_groove_should_update.load();
    }

    void answerUseMarkers(int answer) { m_use_markers = answer; }
    void answerGrooveMustUpdate(int answer) { m_groove_must_update = answer; }
    void answerGrooveShouldUpdate(bool answer) { m_groove_should_update = answer; }

    std::vector<std::string> questions() const
    {
        std::lock_guard lock(m_mutex);
        return m_questions;
    }

private:
    void record(std::string question)
    {
        std::lock_guard lock(m_mutex);
        m_questions.push_back(std::move(question));
    }

    std::atomic<int> m_use_markers{0};
    std::atomic<int> m_groove_must_update{0};
    std::atomic<bool> m_groove_should_update{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_questions;
};
} // namespace KV::Test
