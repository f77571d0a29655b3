#include "KvFuzzEnvironment.h"

#include <cstdlib>
#include <utility>

#include "Components/Lifecycle/KvStartupHandler.h"
#include "Components/ProjectData/Typewrapper/KvComponent_ProjectDataChangeNotificationDispatcher.h"
#include "Components/TextTranslationHandler/KvComponent_TextTranslationHandler.h"
#include "Infrastructure/Common/KvApplicationState.h"
#include "Infrastructure/ConfigManagement/KvComponent_ConfigManager.h"
#include "Infrastructure/ErrorHandler/KvComponent_ErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Logging/KvLog.h"
#include "Utilities/Singleton.h"

namespace KV::Fuzz
{
namespace
{
// The services, in start-up order; withdrawn in reverse order at exit,
// before the interface registry itself goes.
struct Services
{
    Services()
    {
        // Millions of inputs: only warnings and errors are worth writing.
        for (const auto level : {Orlisk::Lib::Logging::LogLevel::Debug, Orlisk::Lib::Logging::LogLevel::Trace,
                                 Orlisk::Lib::Logging::LogLevel::Info})
        {
            KvLogger::addLevelFilter(level);
            OrliskLogger::addLevelFilter(level);
        }
        KV::Main::KvApplicationState::setShuttingDown(false);
        KV::Main::KvApplicationState::setRunLevel(Interfaceable::RunLevel::Running);
        auto& startup = Orlisk::Lib::Util::Singleton<KV::Lifecycle::KvStartupHandler>::getInstance();
        if (!startup.isUpAndRunning())
            startup.setStartupState(KV::Lifecycle::StartupState::UpAndRunning);
        configuration.create();
        // No message handler: the error handler then keeps the records of a
        // refused input without posting them (nobody would take them off the
        // message queue), and they are dropped after each input. It logs one
        // failed check for the missing message handler when it starts and
        // when it stops.
        error_handler.create();
        dispatcher.create();
        translation.create();
    }
    ~Services()
    {
        translation.destroy();
        dispatcher.destroy();
        error_handler.destroy();
        configuration.destroy();
    }
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // The configuration manager holds the numbered configuration items and
    // the developer configuration values.
    KV::Lifecycle::KvComponent_ConfigManager configuration;
    KV::Lifecycle::KvComponent_ErrorHandler error_handler;
    KV::Lifecycle::KvComponent_ProjectDataChangeNotificationDispatcher dispatcher;
    KV::Lifecycle::KvComponent_TextTranslationHandler translation;
};

Services* s_services = nullptr;
juce::File s_folder_to_remove;

void tearDown()
{
    delete s_services;
    s_services = nullptr;
    s_folder_to_remove.deleteRecursively();
}
} // namespace

KvFuzzEnvironment& KvFuzzEnvironment::get()
{
    // Never destroyed: a reader may still run while static objects go.
    static auto* environment = new KvFuzzEnvironment();
    return *environment;
}

namespace
{
// TMPDIR when it names a folder (scripts/fuzz points it at memory), else the system's.
juce::File temporaryFolder()
{
    if (const char* value = std::getenv("TMPDIR"); value != nullptr && value[0] == '/')
        if (const juce::File folder{juce::String(juce::CharPointer_UTF8(value))}; folder.isDirectory())
            return folder;
    return juce::File::getSpecialLocation(juce::File::tempDirectory);
}
} // namespace

KvFuzzEnvironment::KvFuzzEnvironment()
    : m_folder(temporaryFolder().getChildFile("kv_fuzz_" + juce::Uuid().toString()))
{
    m_folder.createDirectory();
    // The user's data and temporary project folders lie inside the working
    // folder too: nothing a reader writes reaches the real ones.
    for (const auto& [variable, name] : {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CACHE_HOME", "cache"}})
        ::setenv(variable, m_folder.getChildFile(name).getFullPathName().toRawUTF8(), 1);
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    s_services = new Services();
    m_folder.setAsCurrentWorkingDirectory();
    s_folder_to_remove = m_folder;
    std::atexit(tearDown);
}

juce::File KvFuzzEnvironment::writeInput(const juce::String& name, const std::uint8_t* data, std::size_t size) const
{
    const juce::File file = m_folder.getChildFile(name);
    // An empty input is an empty file (replaceWithData would remove the file).
    if (size == 0)
    {
        file.deleteFile();
        file.create();
    }
    else
        file.replaceWithData(data, size);
    return file;
}

void KvFuzzEnvironment::dropRaisedErrors()
{
    while (KV::ErrorHandling::KvErrorHandler::getErrorData(true, -1))
    {
    }
}
} // namespace KV::Fuzz
