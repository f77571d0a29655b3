#include "Components/ProjectHandling/KvProjectLoad.h"

#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectLoadHandler.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "Components/ProjectHandling/KvProjectHandler.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvITextTranslationHandler.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLocks.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Utilities/FinalAction.h"
#include "Utilities/KvEnumNames.h"

namespace KV::ProjectHandling
{
using KV::StateMachine::KvPoster;
using KV::ThreadPool::JobLockMode;
using KV::ThreadPool::KvJobGroupId;
using KV::ThreadPool::KvThreadPoolJobLock;

namespace
{
// juce::MessageBoxIconType::WarningIcon, without the window modules here.
constexpr int replaced_values_icon = 2;

// The dialogs' placeholder entry, which stands for no value of its own.
constexpr std::string_view placeholder_enumerator = "ComingSoon";

// Tells the user, in one box, each setting the opened file held a value of
// that Kelvane does not offer: the setting, the value in the file, what the
// setting offers and what it holds now.
void tellReplacedValues(const std::vector<KV::Data::KvReplacedDocumentValues::Value>& values, const juce::File& file)
{
    if (values.empty())
        return;
    const auto display = [](const std::string& type_name, const std::string& enumerator)
    { return KV::Resources::translateEnumKey(KV::Resources::makeEnumTextKey(type_name, enumerator)); };
    for (const auto& value : values)
        KV_LOG(Warning, ProjectHandling,
               "The file " << file.getFullPathName() << " holds \"" << value.in_file << "\" for "
                           << KV::Enum::name(value.item) << ", which it does not take; it is " << value.now << ".");
    const auto interaction = KV::UI::KvIUserInteraction::getUserInteraction();
    auto* texts = InterfaceManager().getInterface<KV::Resources::KvITextTranslationHandler>();
    if (interaction == nullptr || texts == nullptr)
        return;
    juce::StringArray messages;
    for (const auto& value : values)
    {
        juce::StringArray offered;
        for (const auto& enumerator : value.offered)
            if (enumerator != placeholder_enumerator)
                offered.add(display(value.type_name, enumerator));
        messages.add(texts->translateAndReplace(
            KV::Resources::TextIdDialogAlertSettingReplacedMessage,
            {{"File", file.getFullPathName()},
             {"Setting", display(std::string(KV::Enum::typeName<KV::Data::ItemId>()), std::string(KV::Enum::name(value.item)))},
             {"Value", juce::String::fromUTF8(value.in_file.c_str())},
             {"Range", offered.joinIntoString(", ")},
             {"Replacement", display(value.type_name, value.now)}},
            false));
    }
    interaction->showMessage(nullptr, replaced_values_icon,
                             texts->translate(KV::Resources::TextIdDialogAlertSettingReplacedTitle).toStdString(), true,
                             messages.joinIntoString("\n\n").toStdString());
}
} // namespace

KvProjectLoad::KvProjectLoad(KvProjectProcessing& processing, const KvEventLoadProject::SharedPtr& event)
    : m_processing(&processing), m_event(event)
{
}

void KvProjectLoad::tryFunction()
{
    // The load's own group stays free: the load handler runs its jobs there.
    KvThreadPoolJobLock job_lock(JobLockMode::CancelAndWaitForFinishedJobs,
                                 {KvJobGroupId::MasterThumbnailGeneration, KvJobGroupId::PreviewThumbnailGeneration},
                                 KV_SOURCE_LOCATION);
    // Not tied to this thread: the load handler's job fills the project on a
    // worker under this lock.
    KvProjectDataLock lock(LockFlags::AccessWrite | LockFlags::NoThreadIdAccounting, KV_SOURCE_LOCATION);

    // The open project stays live: the bundle goes into a working directory
    // of its own and is read into fresh records, taken over only at the end.
    KvProjectFileHandler& files = m_processing->getProjectFileHandler();
    files.beginLoad();
    // However the load ends short of that, exceptions included, the open
    // project's files are current again before the lock is released.
    const auto keep_open_project = Orlisk::Lib::Util::finally([&files] { files.abandonLoad(); });

    KV::FileHandling::KvProjectLoadHandler load_handler(&files);
    // A load the application stopped waiting for may still have completed.
    const bool read = load_handler.load(m_event->getFile());
    if (read && !files.isLoadPending())
    {
        m_loaded = true;
        loadSucceeded();
        return;
    }
    files.abandonLoad();
    loadFailed();
}

void KvProjectLoad::catchFunction(KV::ErrorHandling::CatchData&)
{
    loadFailed();
}

KV::ErrorHandling::FinallyInvocationData KvProjectLoad::getFinallyData()
{
    return KV::ErrorHandling::defaultFinallyData;
}

void KvProjectLoad::loadSucceeded()
{
    tellReplacedValues(m_processing->getProjectFileHandler().takeReplacedValues(), m_event->getFile());
    // The loaded project may have fewer sides than the one it replaced.
    m_processing->getProjectHandler().setCurrentSideIndex(0);
    m_event->getFile().getParentDirectory().setAsCurrentWorkingDirectory();
    postFinished();

    const double used_capacity = KvProjectDataLock::getAccessWithoutLocking(AccessType::Write)
                                     .getProjectDataConst()
                                     .getSideRefConst(0)
                                     .getMetadataRefConst()
                                     .m_used_capacity.get();
    // Only the first side decides whether the project had been laid out: a
    // layout sets its used capacity, a cleared groove 0. The capacity is
    // reckoned from the lead-in's nominal end, which the lead-in's pitch ramp
    // ends a few hundredths of a millimetre outside: a program shorter than
    // that leaves it a little below 0, and is laid out as well.
    if (used_capacity != 0.0)
        KvPoster::postEventAsync<KV::StateMachine::KvEventGenerateGroove>(
            KV::StateMachine::KvEventGenerateGroove::SourceOfGenerateGroove::LoadProject);
}

void KvProjectLoad::loadFailed()
{
    // The open project stays; nothing follows the end of processing.
    const auto job_lock = KvProjectProcessing::holdBackLoadAndThumbnailJobs(KV_SOURCE_LOCATION);
    postFinished();
}

void KvProjectLoad::postFinished()
{
    if (m_finish_posted)
        return;
    m_finish_posted = true;
    KvProjectProcessing::postFinished();
}
} // namespace KV::ProjectHandling
