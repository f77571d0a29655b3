#include "Support/UI/KvCommandsAtRest.h"

#include "Components/Lifecycle/KvShutDownHandler.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "UserInterface/Command/KvCommandHandler.h"

namespace KV::Test
{
namespace
{
constexpr int last_production_command = 66;
}

bool waitUntilMainComponentRests(KV::Main::MainComponent& main)
{
    // The first entry into DiscLayout runs as a pool job and reaches the
    // sections later, on the message loop; it has reached the main component
    // once the empty project's enable list is in force (Export is off in it),
    // the job has ended and everything it posted is delivered.
    auto* machine = InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
    auto* handler = InterfaceManager().getInterface<KV::UI::KvICommandHandler>();
    auto* pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
    return pumpMessageLoopUntil(
        [&]
        {
            return machine->getCurrentState() == StateMachineClient::StateId::DiscLayout && main.isLeavingAllowed() &&
                   !handler->isCommandEnabled(KV::UI::KvCommandIdentifier::ProjectExport) &&
                   !machine->hasPendingEvents(true) && !pool->hasJobGroup(KV::ThreadPool::KvJobGroupId::StandAlone) &&
                   !KV::Messaging::KvMessageHandler::hasPendingMessages();
        },
        std::chrono::seconds(30));
}

KvCommandsAtRest::KvCommandsAtRest(KV::Main::MainComponent& main) : m_main(main)
{
    KV::Lifecycle::KvShutDownHandler::setQuitFunction(
        [this](KV::Lifecycle::ApplicationExitCode code)
        {
            m_quits.push_back(code);
            // The application goes on running in the test.
            KV::Config::findConfigItem<9>()->set(false, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                                 Orlisk::Typewrapper::ChangeSource::Setter);
        });
    waitUntilMainComponentRests(main);
    enableAll();
}

KvCommandsAtRest::~KvCommandsAtRest()
{
    // Processing a command started ends before the components go (its jobs
    // use them), and whatever the test posted last is delivered while its
    // receivers exist: an undelivered message would stay counted as pending
    // for the next test. Settled means so twice in a row, 50 ms apart.
    auto* machine = InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
    auto* pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
    const auto resting = [&]
    {
        using Group = KV::ThreadPool::KvJobGroupId;
        for (const auto group : {Group::GrooveProcessing, Group::ClearGroove, Group::SaveProjectBundle,
                                 Group::LoadProject, Group::MasterThumbnailGeneration,
                                 Group::PreviewThumbnailGeneration})
            if (pool->hasJobGroup(group))
                return false;
        return !KV::Messaging::KvMessageHandler::hasPendingMessages() && !machine->hasPendingEvents(true) &&
               machine->getCurrentState() == StateMachineClient::StateId::DiscLayout && m_main.isLeavingAllowed();
    };
    pumpMessageLoopUntil(
        [&]
        {
            if (!resting())
                return false;
            pumpMessageLoopFor(std::chrono::milliseconds(50));
            return resting();
        },
        std::chrono::seconds(60));
    // An error the test raised is shown by the main component in an
    // asynchronous box, which would outlive the test.
    for (int i = 0; i < 16; ++i)
    {
        auto* alert = findAlertWindow();
        if (alert == nullptr)
            break;
        alert->exitModalState(0);
        pumpMessageLoopUntil([alert] { return findAlertWindow() != alert; }, std::chrono::seconds(5));
    }
    KV::Lifecycle::KvShutDownHandler::setQuitFunction({});
}

void KvCommandsAtRest::enableAll()
{
    auto* message = new KV::UI::KvCommandHandler::MessageChangeCommandsEnabled();
    for (int id = 1; id <= last_production_command; ++id)
        message->getPayload().addCommand(static_cast<KV::UI::KvCommandIdentifier>(id), true);
    KV::Messaging::KvMessageHandler::postMessageAsync(message);
    auto* handler = InterfaceManager().getInterface<KV::UI::KvICommandHandler>();
    pumpMessageLoopUntil(
        [handler]
        {
            for (int id = 1; id <= last_production_command; ++id)
                if (!handler->isCommandEnabled(static_cast<KV::UI::KvCommandIdentifier>(id)))
                    return false;
            return !KV::Messaging::KvMessageHandler::hasPendingMessages();
        },
        std::chrono::seconds(10));
}
} // namespace KV::Test
