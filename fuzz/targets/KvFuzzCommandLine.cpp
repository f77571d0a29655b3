// The program's arguments as start-up takes them: the bytes split into
// arguments at NUL bytes (as the operating system hands them over), turned
// into text as start-up does, then stored and parsed by the command-line
// handler and its actions called. The
// start-up handler stands before the first phase, so no action acts (no
// assertion mode, processor limit, busy threads, configuration or project
// load); the value checks the actions make later run on every value given.
// Only registered options may come out of a parse.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Components/CommandLineHandler/KvCommandLineAction_AssertMode.h"
#include "Components/CommandLineHandler/KvCommandLineAction_Test.h"
#include "Components/CommandLineHandler/KvCommandLineHandler.h"
#include "Components/CommandLineHandler/KvCommandLineNameMatch.h"
#include "Infrastructure/Threading/KvTestingCpuUtil.h"
#include "KvFuzzEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace KV::Lifecycle;
    KV::Fuzz::KvFuzzEnvironment::get();

    // Each argument ends at a NUL byte or at the end of the input; the first
    // is the program.
    const std::string bytes = std::string("kelvane") + '\0' + std::string(reinterpret_cast<const char*>(data), size);
    std::vector<const char*> argv;
    for (std::size_t begin = 0; begin < bytes.size();)
    {
        argv.push_back(bytes.c_str() + begin);
        begin = std::min(bytes.find('\0', begin), bytes.size()) + 1;
    }

    KvCommandLineHandler::setCommandLineParameters(
        KvCommandLineHandler::parametersFromArguments(static_cast<int>(argv.size()), argv.data()));
    KvStartupHandler startup;
    KV::Test::KvTestingCpuUtil cpu;
    KvCommandLineHandler handler(startup, cpu);
    handler.executeActions();

    std::set<std::string> known{"project-filename"};
    for (const auto& option : handler.getOptionsDescription().options())
        known.insert(option->long_name());
    for (const auto& [key, value] : handler.getVariablesMap())
    {
        if (known.count(key) == 0)
            std::abort();
        if (value.value().type() != typeid(std::string))
            continue;
        const std::string& text = value.as<std::string>();
        KvCommandLineHandler::resolvePath(text);
        matchName(KvCommandLineAction_AssertMode::m_assert_mode_names, text);
        matchName(KvCommandLineAction_Test::m_test_mode_names, text);
    }
    KV::Fuzz::KvFuzzEnvironment::dropRaisedErrors();
    return 0;
}
