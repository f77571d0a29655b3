#pragma once

#include <JuceHeader.h>

#include <map>
#include <string>

#include <boost/program_options.hpp>

#include "Components/CommandLineHandler/KvCommandLineActionBase.h"

namespace KV::Test
{
class KvTestingCpuUtil;
}

namespace KV::Lifecycle
{
// Turns the program's arguments into calls of the command-line actions, in
// the syntax of boost::program_options: one option per action, every other
// argument a project file name. A handler lives for one phase of start-up
// (built, executeActions, gone); the arguments are kept for the process.
// Bad command lines are logged, never shown and never end the process.
class KvCommandLineHandler
{
public:
    // The process-wide start-up handler and processor settings.
    KvCommandLineHandler();
    KvCommandLineHandler(KvStartupHandler& startup_handler, KV::Test::KvTestingCpuUtil& cpu_util);

    void registerActions();
    // A second action with the same id is a failed check; the first stays.
    void registerAction(KvCommandLineActionBase::Ptr action);

    // Stores and logs the arguments (without the program name) and notes the
    // working folder, which is the one the program was started from: it is
    // called before start-up changes the working folder.
    static void setCommandLineParameters(const juce::StringArray& parameters);
    // The program's arguments (without the program name) as text. An argument
    // is UTF-8 but may hold any bytes (a file name in another encoding): each
    // is decoded up to its end and written anew, never copied as it is, so a
    // malformed sequence cannot make the text longer than its buffer.
    static juce::StringArray parametersFromArguments(int argc, const char* const* argv);
    // A path from the command line: a relative one is taken from the folder
    // the program was started from, whatever the working folder is now.
    static juce::File resolvePath(const std::string& value);

    // Parse errors are logged and checked, never thrown.
    void parse();
    // Calls, in ascending action id, the callback of every action whose
    // option was given; exceptions of a callback pass on.
    void executeActions();

    bool isParsed() const noexcept { return m_parsed; }
    const boost::program_options::variables_map& getVariablesMap() const noexcept { return m_variables_map; }
    const boost::program_options::options_description& getOptionsDescription() const noexcept
    {
        return m_options_description;
    }

private:
    static std::string joinParameters();

    static inline juce::StringArray m_cmd_line_params;
    static inline juce::File m_start_folder;

    boost::program_options::variables_map m_variables_map;
    boost::program_options::options_description m_options_description{"Options", 80, 40};
    std::map<int, KvCommandLineActionBase::Ptr> m_actions;
    bool m_parsed = false;
    KvStartupHandler& m_startup_handler;
    KV::Test::KvTestingCpuUtil& m_cpu_util;
};
} // namespace KV::Lifecycle
