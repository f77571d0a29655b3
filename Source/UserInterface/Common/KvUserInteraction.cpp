/*
 * Puts questions, message boxes and file choosers before the user and hands the answers back. The
 * dialog methods pick the texts and pass them to a helper for two or three buttons, which runs the
 * box on the message thread while a caller on another thread waits; a quit ends that wait with
 * Cancel or false. File choosing goes through a replaceable function and runs on the calling
 * thread. The project chooser also reads the default folder before the choice and stores the new
 * one after it. One shared instance is made on demand and released at the Shutdown run level.
 */
#include "UserInterface/Common/KvUserInteraction.h"

#include "UserInterface/Common/KvModalLoop.h"
#include "UserInterface/Common/KvNativeFileChooser.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "Infrastructure/Messaging/KvMessageHandlerInterfaceBase.h"
#include "Infrastructure/RunlevelHandler/KvRunlevelClient.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
namespace Text = KV::Resources;

// Keeps the last run level; the instance is released at Shutdown.
class KvUserInteractionRunlevelReceiver : public KV::Lifecycle::KvRunlevelClient<KvUserInteractionRunlevelReceiver>
{
public:
    void runLevelChanged(Interfaceable::RunLevel level) override;
    Interfaceable::RunLevel getRunLevel() const noexcept { return m_run_level.load(); }

private:
    // Atomic because waiting threads poll it in applicationQuits while the level is set elsewhere.
    // Until a first level arrives it is Unknown, which getUserInteractionPtr does not accept.
    std::atomic<Interfaceable::RunLevel> m_run_level{Interfaceable::RunLevel::Unknown};
};

std::mutex instance_mutex;
KvIUserInteraction::Ptr instance;
// Guards chooser_override; held only to copy or exchange it, not while a chooser is open.
std::mutex chooser_mutex;
KvUserInteraction::FileChooserFunction chooser_override;
// Its handler uses the mutex and the instance above, so it stands after them: statics of one
// source are built in this order and destroyed in reverse.
KvUserInteractionRunlevelReceiver message_receiver;

void KvUserInteractionRunlevelReceiver::runLevelChanged(Interfaceable::RunLevel level)
{
    m_run_level = level;
    if (level != Interfaceable::RunLevel::Shutdown)
        return;
    // Declared before the lock and so destroyed after it: if this is the last reference, the
    // object's destructor runs once the mutex is free.
    KvIUserInteraction::Ptr released;
    std::lock_guard lock(instance_mutex);
    released.swap(instance);
}

// Longest pause between two looks at the quit state while a thread waits for an answer; the answer
// itself wakes the thread at once.
constexpr std::chrono::milliseconds quit_check_interval{50};

bool applicationQuits()
{
    if (message_receiver.getRunLevel() == Interfaceable::RunLevel::Shutdown)
        return true;
    // A missing message handler counts as quitting. The check also has to precede the fetch below,
    // which needs the interface to be registered.
    InterfaceManager registry;
    if (!registry.hasInterface<KvMessageHandlerInterfaceBase>())
        return true;
    return registry.getInterface<KvMessageHandlerInterfaceBase>()->isQuitMessagePosted();
}

bool onMessageThread()
{
    // False also while no message manager exists; asking this way does not create one.
    return juce::MessageManager::existsAndIsCurrentThread();
}

// Runs a question on the message thread. A caller on another thread waits for
// the answer, or until the application quits: then it gets `on_quit`.
template <class Result>
Result askOnMessageThread(const char* question, std::function<Result()> ask, Result on_quit)
{
    // Posting and then waiting here would block the very thread that has to run the task, so the
    // message thread asks directly.
    if (onMessageThread())
        return ask();

    struct Answer
    {
        std::mutex mutex;
        std::condition_variable condition;
        std::optional<Result> result;
    };
    // Shared with the task, because the waiting thread may leave at a quit while the task is still
    // queued or its box is open; a late answer then lands in this object and not in a stack frame
    // that has gone.
    auto answer = std::make_shared<Answer>();
    KV::Threading::KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, [answer, ask] {
        // The question runs without the mutex, so the waiter can wake at each interval and look
        // for a quit while the box stays open. Only the storing of the result is guarded.
        const Result result = ask();
        {
            std::lock_guard lock(answer->mutex);
            answer->result = result;
        }
        answer->condition.notify_all();
    });
    std::unique_lock lock(answer->mutex);
    // The predicate covers an answer stored before the wait began as well as spurious wake-ups.
    // With a quit posted 120 ms into the wait, the checks at 50 and 100 ms find nothing and the
    // one at about 150 ms returns on_quit.
    while (!answer->condition.wait_for(lock, quit_check_interval, [&answer] { return answer->result.has_value(); }))
    {
        if (applicationQuits())
        {
            KV_LOG(Warning, General, "The application quits; the question \"" << question << "\" is left unanswered.");
            return on_quit;
        }
    }
    return *answer->result;
}

KvUserResponse askThreeButtons(const char* question, juce::Component* parent, const Text::TextKey& title,
                               const Text::TextKey& message, const Text::TextKey& button1,
                               const Text::TextKey& button2, const Text::TextKey& button3)
{
    // The keys are copied into the lambda, as the task can outlive the caller's wait; the texts
    // are translated only when the box is built.
    return askOnMessageThread<KvUserResponse>(
        question,
        [=] {
            const int result = KvModalLoop::showAndWait([&](juce::ModalComponentManager::Callback* done) {
                juce::AlertWindow::showYesNoCancelBox(juce::MessageBoxIconType::WarningIcon, Text::translate(title),
                                                      Text::translate(message), Text::translate(button1),
                                                      Text::translate(button2), Text::translate(button3), parent,
                                                      done);
            });
            // The box reports 1 for the first button, 2 for the second and 0 for the third. The
            // number is cast unchanged, so the button order and the values of KvUserResponse
            // depend on each other.
            return static_cast<KvUserResponse>(result);
        },
        KvUserResponse::Cancel);
}

// The message is made by `message` when the question shows a variable.
bool askTwoButtons(const char* question, juce::Component* parent, const Text::TextKey& title,
                   std::function<juce::String()> message, const Text::TextKey& button1,
                   const Text::TextKey& button2)
{
    return askOnMessageThread<bool>(
        question,
        [=] {
            // Only the first button yields 1; every other result of the box becomes false.
            return KvModalLoop::showAndWait([&](juce::ModalComponentManager::Callback* done) {
                       juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon,
                                                          Text::translate(title), message(), Text::translate(button1),
                                                          Text::translate(button2), parent, done);
                   }) == 1;
        },
        false);
}

// The framework's own default reads "OK"; our dialogs say "Ok".
juce::String buttonTextOrOk(const juce::String& text)
{
    return text.isNotEmpty() ? text : Text::translate(Text::TextIdDialogButtonsOk);
}

std::function<juce::String()> textOf(const Text::TextKey& key)
{
    return [key] { return Text::translate(key); };
}

std::function<juce::String()> textWith(const Text::TextKey& key, const char* name, juce::String value)
{
    // The value is owned by the lambda, but `name` is kept as a bare pointer and must outlive the
    // question, as a string literal does.
    return [key, name, value] { return Text::translateAndReplace(key, {name, value}); };
}

// The chooser a test put in place; empty: the application's.
KvUserInteraction::FileChooserFunction currentChooser()
{
    // Returns a copy, so the lock is gone before the chooser runs: an open chooser holds up no
    // other thread here and may itself call setFileChooserFunction.
    std::lock_guard lock(chooser_mutex);
    return chooser_override;
}

juce::File chooseWithTheApplication(const KvUserInteraction::FileChooserRequest& request)
{
    return KvNativeFileChooser::chooseOne({request.title, request.start_folder, request.pattern,
                                           request.save ? KvNativeFileChooser::Mode::Save
                                                        : KvNativeFileChooser::Mode::Open});
}

juce::String projectFileExtension()
{
    // The extension includes its dot: chooseProjectFile puts "*" in front to get "*.groove", and
    // makeProjectFile appends it to the bare name. The built-in value applies when the config item
    // is not found.
    const auto* item = KV::Config::findConfigItem<2>();
    return item != nullptr ? juce::String(item->get()) : juce::String(".groove");
}
} // namespace

KvIUserInteraction::Ptr KvUserInteraction::getUserInteractionPtr()
{
    KV_PRECONDITION(message_receiver.getRunLevel() == Interfaceable::RunLevel::Running ||
                    message_receiver.getRunLevel() == Interfaceable::RunLevel::Shutdown);
    // Check and creation share one lock, so two threads that ask first at the same time get the
    // same instance. A request after the release at Shutdown makes a new one.
    std::lock_guard lock(instance_mutex);
    if (instance == nullptr)
        instance = std::make_shared<KvUserInteraction>();
    return instance;
}

KvUserInteraction::FileChooserFunction KvUserInteraction::setFileChooserFunction(FileChooserFunction chooser)
{
    // The caller gets the former chooser back and can restore it later; an empty function brings
    // back the application's own.
    std::lock_guard lock(chooser_mutex);
    auto previous = std::move(chooser_override);
    chooser_override = std::move(chooser);
    return previous;
}

juce::Array<juce::File> KvUserInteraction::chooseFilesToOpen(const FileChooserRequest& request)
{
    const FileChooserFunction chooser = currentChooser();
    if (chooser)
    {
        const juce::File chosen = chooser(request);
        // A substituted chooser answers with one file at most. A default File means that nothing
        // was chosen and becomes an empty array, not an array holding an empty file.
        return chosen == juce::File() ? juce::Array<juce::File>() : juce::Array<juce::File>{chosen};
    }
    return KvNativeFileChooser::choose(
        {request.title, request.start_folder, request.pattern, KvNativeFileChooser::Mode::OpenMany});
}

juce::File KvUserInteraction::makeProjectFile(const juce::File& chosen, const juce::String& extension)
{
    // Replaces the name's part from its last dot on, or adds the extension: with ".groove", both
    // "song" and "song.wav" give "song.groove" in the same folder.
    return chosen.getParentDirectory().getChildFile(chosen.getFileNameWithoutExtension() + extension);
}

KvUserResponse KvUserInteraction::showDialogSaveChanges(juce::Component* parent)
{
    // A caller waiting on another thread also gets Cancel when the application quits, so a quit is
    // not mistaken for leave to discard the changes.
    return askThreeButtons("Save Changes", parent, Text::TextIdDialogAlertSaveProjectTitle,
                           Text::TextIdDialogAlertSaveProjectMessage, Text::TextIdDialogButtonsSave,
                           Text::TextIdDialogButtonsDontSave, Text::TextIdDialogButtonsCancel);
}

KvUserResponse KvUserInteraction::showDialogApplySettings()
{
    return askThreeButtons("Apply Settings", nullptr, Text::TextIdDialogAlertApplySettingsTitle,
                           Text::TextIdDialogAlertApplySettingsMessage, Text::TextIdDialogButtonsApply,
                           Text::TextIdDialogButtonsRevert, Text::TextIdDialogButtonsCancel);
}

bool KvUserInteraction::showDialogUseMarkers(const juce::String& filename)
{
    return askTwoButtons("Use Markers", nullptr, Text::TextIdDialogAlertUseMarkersTitle,
                         textWith(Text::TextIdDialogAlertUseMarkersMessage, "Filename", filename),
                         Text::TextIdDialogButtonsYes, Text::TextIdDialogButtonsNo);
}

bool KvUserInteraction::showDialogCorruptPreset(const juce::String& preset)
{
    return askTwoButtons("Corrupt Preset", nullptr, Text::TextIdDialogAlertCorruptPresetTitle,
                         textWith(Text::TextIdDialogAlertCorruptPresetMessage, "Preset", preset),
                         Text::TextIdDialogButtonsYes, Text::TextIdDialogButtonsNo);
}

bool KvUserInteraction::showDialogOverwritePreset()
{
    return askTwoButtons("Overwrite Preset", nullptr, Text::TextIdDialogAlertOverwritePresetTitle,
                         textOf(Text::TextIdDialogAlertOverwritePresetMessage), Text::TextIdDialogButtonsYes,
                         Text::TextIdDialogButtonsNo);
}

bool KvUserInteraction::showDialogDeletePreset(const juce::String& preset)
{
    // True alone permits the deletion: No, and a quit while another thread waits, both come back
    // as false.
    return askTwoButtons("Delete Preset", nullptr, Text::TextIdDialogAlertDeletePresetTitle,
                         textWith(Text::TextIdDialogAlertDeletePresetMessage, "Preset", preset),
                         Text::TextIdDialogButtonsYes, Text::TextIdDialogButtonsNo);
}

bool KvUserInteraction::showDialogGrooveMustUpdate(juce::Component* parent)
{
    // False stands for Clear here, not for a mere refusal; in the question below it stands for
    // Later.
    return askTwoButtons("Groove Must Update", parent, Text::TextIdDialogAlertGrooveMustUpdateTitle,
                         textOf(Text::TextIdDialogAlertGrooveMustUpdateMessage), Text::TextIdDialogButtonsProcess,
                         Text::TextIdDialogButtonsClear);
}

bool KvUserInteraction::showDialogGrooveShouldUpdate(juce::Component* parent)
{
    return askTwoButtons("Groove Should Update", parent, Text::TextIdDialogAlertGrooveShouldUpdateTitle,
                         textOf(Text::TextIdDialogAlertGrooveShouldUpdateMessage), Text::TextIdDialogButtonsProcess,
                         Text::TextIdDialogButtonsLater);
}

bool KvUserInteraction::showDialogCrashAtCrash()
{
    return askTwoButtons("Crash At Crash", nullptr, Text::TextIdDialogCrashTitle,
                         textOf(Text::TextIdDialogCrashMessageAtCrash), Text::TextIdDialogButtonsSend,
                         Text::TextIdDialogButtonsExit);
}

bool KvUserInteraction::showDialogCrashAtStart()
{
    return askTwoButtons("Crash At Start", nullptr, Text::TextIdDialogCrashTitle,
                         textOf(Text::TextIdDialogCrashMessageAtStart), Text::TextIdDialogButtonsSend,
                         Text::TextIdDialogButtonsIgnore);
}

bool KvUserInteraction::showDialogReplaceFiles(const juce::StringArray& names)
{
    // All names go into the one Filename value, a line each: "a.wav" and "b.wav" become
    // "a.wav\nb.wav". One answer counts for the whole list.
    return askTwoButtons("Replace Files", nullptr, Text::TextIdDialogAlertReplaceFilesTitle,
                         textWith(Text::TextIdDialogAlertReplaceFilesMessage, "Filename", names.joinIntoString("\n")),
                         Text::TextIdDialogButtonsYes, Text::TextIdDialogButtonsNo);
}

juce::File KvUserInteraction::chooseFile(const FileChooserRequest& request)
{
    // The chooser, substituted or not, runs on the calling thread, without the hand-over of
    // askOnMessageThread.
    const FileChooserFunction chooser = currentChooser();
    return chooser ? chooser(request) : chooseWithTheApplication(request);
}

juce::File KvUserInteraction::showDialogOpenProject() const
{
    return chooseProjectFile(false, Text::translate(Text::TextIdDialogFileChooserOpenProjectTitle));
}

juce::File KvUserInteraction::showDialogSaveProject() const
{
    return chooseProjectFile(true, Text::translate(Text::TextIdDialogButtonsSaveAs));
}

// No project-data lock is held while the chooser is open: threads that need
// the data would stall for as long as the user takes.
juce::File KvUserInteraction::chooseProjectFile(bool save, const juce::String& title) const
{
    FileChooserRequest request{title, {}, "*" + projectFileExtension(), save};
    {
        // This lock ends with the inner scope, and the start folder is copied into the request
        // before that. A busy project gives an empty File, the same result as a cancelled choice.
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        if (!lock.tryLock(AccessType::Read))
        {
            KV_LOG(Info, General, "Project data busy; no project file chooser shown.");
            return {};
        }
        request.start_folder = lock.getAccess()
                                   .getApplicationSettingsConst()
                                   .m_project_data_settings.m_default_project_data_directory.get();
    }

    juce::File chosen = chooseFile(request);
    // A cancelled choice ends here, before the write lock, so the stored default folder stays as
    // it was.
    if (chosen == juce::File())
        return {};
    // Only a file to save gets the project extension; one picked for opening is returned as
    // picked.
    if (save)
        chosen = makeProjectFile(chosen, projectFileExtension());

    // Storing the folder is secondary: when the project is busy now, the choice is still returned
    // and only the default folder keeps its old value.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Write))
    {
        KV_LOG(Warning, General,
               "Project data busy; the project folder " << chosen.getParentDirectory().getFullPathName().toStdString()
                                                        << " is not stored as the default.");
        return chosen;
    }
    // Choosing "/music/song.groove" stores "/music", where the next project chooser then starts.
    lock.getAccess().getApplicationSettings().m_project_data_settings.m_default_project_data_directory.set(
        chosen.getParentDirectory(), Orlisk::Typewrapper::ChangeOptions::SendNotification,
        Orlisk::Typewrapper::ChangeSource::Assignment);
    return chosen;
}

void KvUserInteraction::showDialogError(juce::Component* parent,
                                        std::shared_ptr<KV::ErrorHandling::KvErrorData_Base> error)
{
    // The text is taken out before the task is posted, so the task needs no error object; a null
    // error gives a box with an empty text.
    const juce::String text = error != nullptr ? juce::String::fromUTF8(error->getPublicText().c_str()) : juce::String();
    // By the time the box is shown the parent may have been deleted; the safe pointer then yields
    // null and the box appears without a parent.
    juce::Component::SafePointer<juce::Component> safe_parent(parent);
    KV::Threading::KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, [text, safe_parent] {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Error", text,
                                               buttonTextOrOk({}), safe_parent.getComponent());
    });
}

void KvUserInteraction::showMessage(juce::Component* parent, int icon, const std::string& title, bool async,
                                    const std::string& message)
{
    const auto icon_type = static_cast<juce::MessageBoxIconType>(icon);
    // Copied before anything is posted, because the caller's strings may be gone when the lambda
    // runs.
    const juce::String title_text = juce::String::fromUTF8(title.c_str());
    const juce::String message_text = juce::String::fromUTF8(message.c_str());
    juce::Component::SafePointer<juce::Component> safe_parent(parent);
    // The asynchronous way returns without waiting for the user; the other blocks the caller until
    // the box is closed or, on another thread, the application quits.
    if (async)
    {
        KV::Threading::KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, [=] {
            juce::AlertWindow::showMessageBoxAsync(icon_type, title_text, message_text, buttonTextOrOk({}),
                                                   safe_parent.getComponent());
        });
        return;
    }
    askOnMessageThread<bool>(
        "Message",
        [=] {
            KvModalLoop::showAndWait([&](juce::ModalComponentManager::Callback* done) {
                juce::AlertWindow::showMessageBoxAsync(icon_type, title_text, message_text, buttonTextOrOk({}),
                                                       safe_parent.getComponent(), done);
            });
            // The waiting thread needs a value to see the question as answered; this one carries
            // no choice and is dropped.
            return true;
        },
        false);
}

void KvUserInteraction::showDialogPresetNameAlreadyExisting(const std::string&)
{
    // The empty button text turns into the translated "Ok" in buttonTextOrOk.
    showMessageBox(static_cast<int>(juce::MessageBoxIconType::WarningIcon),
                   Text::translate(Text::TextIdDialogAlertPresetNameAlreadyExistingTitle),
                   Text::translate(Text::TextIdDialogAlertPresetNameAlreadyExistingMessage), {});
}

void KvUserInteraction::showMessageBox(int icon, const juce::String& title, const juce::String& message,
                                       const juce::String& button_text)
{
    const auto icon_type = static_cast<juce::MessageBoxIconType>(icon);
    // Waits like the synchronous way of showMessage, but the box has no parent and the caller may
    // name its button.
    askOnMessageThread<bool>(
        "Message Box",
        [=] {
            KvModalLoop::showAndWait([&](juce::ModalComponentManager::Callback* done) {
                juce::AlertWindow::showMessageBoxAsync(icon_type, title, message, buttonTextOrOk(button_text), nullptr,
                                                       done);
            });
            return true;
        },
        false);
}
} // namespace KV::UI
