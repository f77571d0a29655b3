/*
 * Stands in for the program's dialogs in tests: calls other than those to the file choosers are
 * logged as text entries, and the yes/no and three-button questions then return a value the test
 * has set. A test scripts its answers, runs the code that asks, then reads the log through
 * questions() and messageTexts(). The answers are atomics, while the logs and the chosen file
 * share one mutex, so questions may come from another thread. Without a scripted answer, yes/no
 * questions get false and three-button questions get Cancel.
 */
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
    KV::UI::KvUserResponse showDialogSaveChanges(juce::Component*) override { return ask("SaveChanges", m_response); }
    KV::UI::KvUserResponse showDialogApplySettings() override { return ask("ApplySettings", m_response); }
    bool showDialogUseMarkers(const juce::String& file_name) override
    {
        // The file name becomes part of the entry, so a test can tell which file the question was
        // about: "a.wav" is logged as UseMarkers:a.wav.
        return ask("UseMarkers:" + file_name.toStdString(), m_use_markers);
    }
    bool showDialogCorruptPreset(const juce::String&) override { return ask("CorruptPreset", m_answer); }
    bool showDialogOverwritePreset() override { return ask("OverwritePreset", m_answer); }
    bool showDialogDeletePreset(const juce::String&) override { return ask("DeletePreset", m_answer); }
    bool showDialogGrooveMustUpdate(juce::Component*) override { return ask("GrooveMustUpdate", m_groove_must_update); }
    bool showDialogGrooveShouldUpdate(juce::Component*) override
    {
        return ask("GrooveShouldUpdate", m_groove_should_update);
    }
    bool showDialogCrashAtCrash() override { return ask("CrashAtCrash", m_answer); }
    bool showDialogCrashAtStart() override { return ask("CrashAtStart", m_answer); }
    bool showDialogReplaceFiles(const juce::StringArray& names) override
    {
        // All names go into one entry, joined by commas: a.wav and b.wav give
        // ReplaceFiles:a.wav,b.wav.
        return ask("ReplaceFiles:" + names.joinIntoString(",").toStdString(), m_replace_files);
    }
    // Leaves no entry in questions(), so the log does not show that a chooser was opened.
    juce::File showDialogOpenProject() const override { return chosenFile(); }
    juce::File showDialogSaveProject() const override { return chosenFile(); }
    void showDialogError(juce::Component*, std::shared_ptr<KV::ErrorHandling::KvErrorData_Base>) override
    {
        record("Error");
    }
    void showMessage(juce::Component*, int, const std::string& title, bool, const std::string& message) override
    {
        // record() takes m_mutex itself and std::mutex is not recursive, so it has to finish
        // before the lock below is taken; the other order would deadlock.
        record("Message:" + title);
        std::lock_guard lock(m_mutex);
        m_message_texts.push_back(message);
    }
    void showDialogPresetNameAlreadyExisting(const std::string&) override { record("PresetNameAlreadyExisting"); }
    void showMessageBox(int, const juce::String& title, const juce::String&, const juce::String&) override
    {
        record("MessageBox:" + title.toStdString());
    }

    void answerUseMarkers(bool answer) { m_use_markers = answer; }
    void answerGrooveMustUpdate(bool answer) { m_groove_must_update = answer; }
    void answerGrooveShouldUpdate(bool answer) { m_groove_should_update = answer; }
    void answerReplaceFiles(bool answer) { m_replace_files = answer; }
    void answerThreeButtonQuestions(KV::UI::KvUserResponse response) { m_response = response; }
    // What the project file choosers return (empty: the user cancelled).
    void chooseProjectFile(const juce::File& file)
    {
        std::lock_guard lock(m_mutex);
        m_chosen_file = file;
    }

    std::vector<std::string> questions() const
    {
        // The copy is made under the lock, so entries added later by another thread do not touch
        // it.
        std::lock_guard lock(m_mutex);
        return m_questions;
    }
    // The texts of the messages shown, in order.
    std::vector<std::string> messageTexts() const
    {
        std::lock_guard lock(m_mutex);
        return m_message_texts;
    }

private:
    juce::File chosenFile() const
    {
        std::lock_guard lock(m_mutex);
        return m_chosen_file;
    }

    template <class T>
    T ask(std::string question, const std::atomic<T>& answer)
    {
        // Logged before the answer is read, so a question is on record by the time its caller acts
        // on the answer.
        record(std::move(question));
        return answer.load();
    }
    void record(std::string question)
    {
        std::lock_guard lock(m_mutex);
        m_questions.push_back(std::move(question));
    }

    std::atomic<bool> m_use_markers{false};
    std::atomic<bool> m_groove_must_update{false};
    std::atomic<bool> m_groove_should_update{false};
    // Shared by the preset and crash questions; no answer method sets it, so these get false.
    std::atomic<bool> m_answer{false};
    std::atomic<bool> m_replace_files{false};
    std::atomic<KV::UI::KvUserResponse> m_response{KV::UI::KvUserResponse::Cancel};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_questions;
    std::vector<std::string> m_message_texts;
    juce::File m_chosen_file;
};
} // namespace KV::Test
