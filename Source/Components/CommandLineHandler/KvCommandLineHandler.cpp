/*
 * Registers the command-line actions as options, parses the stored arguments and calls the actions
 * whose options were given. The arguments and the start folder are static, so
 * setCommandLineParameters() has to run before a handler executes, and each later handler sees the
 * same values. Options, parse result and actions belong to one handler. executeActions() parses on
 * demand, looks each action up by its long option name and passes it the value as text.
 */
#include "Components/CommandLineHandler/KvCommandLineHandler.h"

#include <vector>

#include "Components/CommandLineHandler/KvCommandLineAction_AssertMode.h"
#include "Components/CommandLineHandler/KvCommandLineAction_Config.h"
#include "Components/CommandLineHandler/KvCommandLineAction_CpuDebug.h"
#include "Components/CommandLineHandler/KvCommandLineAction_LoadFile.h"
#include "Components/CommandLineHandler/KvCommandLineAction_LogAll.h"
#include "Components/CommandLineHandler/KvCommandLineAction_Test.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Threading/KvTestingCpuUtil.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/KvUtf8Text.h"
#include "Utilities/Singleton.h"

namespace KV::Lifecycle
{
namespace po = boost::program_options;

KvCommandLineHandler::KvCommandLineHandler()
    : KvCommandLineHandler(Orlisk::Lib::Util::Singleton<KvStartupHandler>::getInstance(),
                           Orlisk::Lib::Util::Singleton<KV::Test::KvTestingCpuUtil>::getInstance())
{
}

KvCommandLineHandler::KvCommandLineHandler(KvStartupHandler& startup_handler, KV::Test::KvTestingCpuUtil& cpu_util)
    : m_startup_handler(startup_handler), m_cpu_util(cpu_util)
{
    // The actions keep references to the start-up handler and the processor settings, so both must
    // outlive this handler.
    registerActions();
}

void KvCommandLineHandler::registerActions()
{
    registerAction(std::make_shared<KvCommandLineAction_Config>(m_startup_handler));
    registerAction(std::make_shared<KvCommandLineAction_LogAll>(m_startup_handler));
    registerAction(std::make_shared<KvCommandLineAction_LoadFile>(m_startup_handler));
    registerAction(std::make_shared<KvCommandLineAction_AssertMode>(m_startup_handler));
    registerAction(std::make_shared<KvCommandLineAction_CpuDebug>(m_startup_handler, m_cpu_util));
    registerAction(std::make_shared<KvCommandLineAction_Test>(m_startup_handler));
}

void KvCommandLineHandler::registerAction(KvCommandLineActionBase::Ptr action)
{
    const auto names = action->getOptionNames();
    // The library expects "long,short": set-config with c becomes "set-config,c", while
    // project-filename has no short form and stays as it is.
    const std::string option_name = names.short_name.empty() ? names.long_name : names.long_name + "," + names.short_name;
    switch (action->getOptionType())
    {
    case KvCommandLineOptionType::Switch:
        // Registered without a value type, so the option takes no argument.
        m_options_description.add_options()(option_name.c_str(), names.description.c_str());
        break;
    case KvCommandLineOptionType::Value:
        m_options_description.add_options()(option_name.c_str(), po::value<std::string>(), names.description.c_str());
        break;
    default:
        KV_ASSERT(!"Unknown option type");
        break;
    }
    const int id = action->getActionId();
    if (m_actions.count(id) > 0)
    {
        KV_ASSERT(!"Option already added.");
        return;
    }
    // The map is ordered by id, which fixes the calling order whatever the order of registration:
    // 2, 4, 5, 6, 7, 8 for the built-in actions.
    m_actions.emplace(id, std::move(action));
}

std::string KvCommandLineHandler::joinParameters()
{
    // For log lines only: the arguments are joined without a separator, so "-c" and "a.cfg" read
    // "-ca.cfg".
    std::string text;
    for (const auto& parameter : m_cmd_line_params)
        text += parameter.toStdString();
    return text;
}

void KvCommandLineHandler::setCommandLineParameters(const juce::StringArray& parameters)
{
    m_cmd_line_params = parameters;
    // Kept because resolvePath() needs this folder later, when the current one may be another.
    m_start_folder = juce::File::getCurrentWorkingDirectory();
    KV_LOG(Info, General, "Commandline parameters:" << joinParameters());
}

juce::StringArray KvCommandLineHandler::parametersFromArguments(int argc, const char* const* argv)
{
    juce::StringArray parameters;
    // Index 0 is the program name; an argc of 0 or 1 gives an empty list.
    for (int index = 1; index < argc; ++index)
        parameters.add(KV::Util::KvUtf8Text::toText(argv[index]));
    return parameters;
}

juce::File KvCommandLineHandler::resolvePath(const std::string& value)
{
    // An empty File stands for "no path"; callers compare with juce::File() to detect it.
    if (value.empty())
        return {};
    // The value went through text once; that need not have left it valid UTF-8.
    const juce::String path = KV::Util::KvUtf8Text::toText(value);
    if (juce::File::isAbsolutePath(path))
        return juce::File(path);
    // Without a noted start folder, as when setCommandLineParameters() was never called, the
    // current working folder is used.
    const juce::File base = m_start_folder == juce::File() ? juce::File::getCurrentWorkingDirectory() : m_start_folder;
    return base.getChildFile(path);
}

void KvCommandLineHandler::parse()
{
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION,
        [this]() {
            // As many arguments as were given (no fixed-size argument array).
            std::vector<std::string> arguments;
            arguments.reserve(static_cast<std::size_t>(m_cmd_line_params.size()));
            for (const auto& parameter : m_cmd_line_params)
                arguments.push_back(parameter.toStdString());
            po::positional_options_description positional;
            // Arguments without an option name are filed under project-filename, which must match
            // the long name of the load action; -1 sets no limit on their number.
            positional.add("project-filename", -1);
            try
            {
                const auto parsed =
                    po::command_line_parser(arguments).options(m_options_description).positional(positional).run();
                // Fills the map that executeActions() reads. An unknown option already throws in
                // run() above, so the map then stays empty and no action is called, not even for
                // the valid options beside it.
                po::store(parsed, m_variables_map);
                po::notify(m_variables_map);
            }
            catch (const po::error& error)
            {
                // The library's text names the option at fault.
                KV_LOG(Error, General, "Command line: " << error.what());
                // Passed on so that the handler below deals with it and the line setting m_parsed
                // is skipped.
                throw;
            }
            // Set only after full success; after a failure the next executeActions() on this
            // handler parses again.
            m_parsed = true;
        },
        [](KV::ErrorHandling::CatchData& catch_data) {
            // Logged before the check, which may itself throw.
            KV_LOG(Error, General, "Error parsing command line : " << joinParameters());
            KV_ASSERT(!"Error parsing command line.");
            catch_data.clearSetError();
        },
        KV::ErrorHandling::defaultFinallyData);
}

void KvCommandLineHandler::executeActions()
{
    // Without arguments nothing is parsed, and isParsed() stays false.
    if (m_cmd_line_params.isEmpty())
        return;
    if (!m_parsed)
        parse();
    for (const auto& [id, action] : m_actions)
    {
        const auto names = action->getOptionNames();
        // The library stores a value under the long name even when the short form was typed, so
        // "-c" is found as "set-config".
        if (m_variables_map.count(names.long_name) == 0)
            continue;
        const auto callback = action->getCallback();
        switch (action->getOptionType())
        {
        case KvCommandLineOptionType::Switch:
            callback(ParamType());
            break;
        case KvCommandLineOptionType::Value:
            // The type must be the one given to po::value in registerAction(); as<>() throws on
            // any other.
            callback(m_variables_map[names.long_name].as<std::string>());
            break;
        default:
            break;
        }
    }
}
} // namespace KV::Lifecycle
