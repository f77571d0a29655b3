/*
 * Checks how command-line text turns into option values and how those options act on the program
 * in two start-up phases. The first tests need no fixture: they hand arguments to the handler's
 * static parameters, parse them, and look at stored values, logged text, byte conversion and name
 * matching. The phase tests run on a fixture with real configuration and text components and a
 * temporary start folder; a listener records the messages sent by the actions, and expected
 * outcomes are compared after both phases. Parameters, assert mode, log filters and the working
 * folder are shared by the process, so a case sets them first and restores what it changed.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Components/CommandLineHandler/KvCommandLineAction_AssertMode.h"
#include "Components/CommandLineHandler/KvCommandLineHandler.h"
#include "Components/CommandLineHandler/KvCommandLineNameMatch.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Threading/KvTestingCpuUtil.h"
#include "Components/TextTranslationHandler/KvComponent_TextTranslationHandler.h"
#include "Infrastructure/ConfigManagement/KvComponent_ConfigManager.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ConfigManagement/KvIConfigManager.h"
#include "Infrastructure/Messaging/KvMessagePayloadShowMessageBox.h"
#include "Infrastructure/Messaging/KvMessagePayloadShutDownApplicaton.h"
#include "Infrastructure/StateMachine/KvEventProjectProcessing.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Logging/KvLog.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Test/AutomatedTest/KvAutomatedTests.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvTestSupport.h"

namespace
{
using namespace KV::Lifecycle;
using AssertionMode = KV::Util::KvAssertionControl::AssertionMode;

// Reads the bytes as UTF-8, so the input has to be well-formed; broken sequences go through
// `parametersFromArguments` in their own test.
juce::StringArray toArguments(const std::vector<std::string>& arguments)
{
    juce::StringArray result;
    for (const auto& argument : arguments)
        result.add(juce::String(juce::CharPointer_UTF8(argument.c_str())));
    return result;
}

// ------------------------------------------------------------------ parsing

TEST(KvCommandLineHandlerTest, ArgumentsParseIntoOptionValues)
{
    struct Case
    {
        std::vector<std::string> argv;
        // Option values expected after `parse()`, also after a failed one: with `-a debug -a
        // enabled` the first value stays stored although parsing fails.
        std::map<std::string, std::string> stored;
        bool parsed;
    };
    // Far more file names than the one that is accepted: `file0.groove` is kept and the other 299
    // make the parse fail.
    std::vector<std::string> many_files;
    for (int index = 0; index < 300; ++index)
        many_files.push_back("file" + std::to_string(index) + ".groove");
    // Covers joined and separate values (`-C2,4`, `-a throw_ex`), shortened long names (`--log`
    // for `log-all`) and the file name before or after an option. `--set` fails because it could
    // begin both `set-config` and `set-assert-mode`. No arguments at all counts as a successful
    // parse.
    const std::vector<Case> cases{
        {{"song.groove"}, {{"project-filename", "song.groove"}}, true},
        {{"--project-filename", "song.groove"}, {{"project-filename", "song.groove"}}, true},
        {{"-l"}, {{"log-all", ""}}, true},
        {{"--log"}, {{"log-all", ""}}, true},
        {{"-C2,4"}, {{"cpu-debug", "2,4"}}, true},
        {{"--set-config=dev.cfg", "x.groove"}, {{"set-config", "dev.cfg"}, {"project-filename", "x.groove"}}, true},
        {{"x.groove", "-c", "dev.cfg"}, {{"set-config", "dev.cfg"}, {"project-filename", "x.groove"}}, true},
        {{"-a", "throw_ex"}, {{"set-assert-mode", "throw_ex"}}, true},
        {{"-t", "start"}, {{"test", "start"}}, true},
        {{"--set", "x"}, {}, false},
        {{"--help"}, {}, false},
        {{"-c"}, {}, false},
        {{"-a", "debug", "-a", "enabled"}, {{"set-assert-mode", "debug"}}, false},
        {{"a.groove", "b.groove"}, {{"project-filename", "a.groove"}}, false},
        {many_files, {{"project-filename", "file0.groove"}}, false},
        {{}, {}, true},
    };
    for (const auto& c : cases)
    {
        // Labels a failure by the first argument and the count, so the long case prints as
        // `file0.groove ... (300)`.
        const std::string name = c.argv.empty() ? "(none)" : c.argv.front() + " ... (" + std::to_string(c.argv.size()) + ")";
        KV::Test::KvLogCapture log;
        KV::Test::KvFailedCheckRecorder checks;
        // The parameters are static and stay set from the case before, so even the empty case has
        // to set them.
        KvCommandLineHandler::setCommandLineParameters(toArguments(c.argv));
        KvStartupHandler startup;
        KV::Test::KvTestingCpuUtil cpu;
        KvCommandLineHandler handler(startup, cpu);
        {
            // Filled just for cases that must fail. A check that fails in a good case therefore
            // meets no expectation, and the inner block ends the expectation before the counts are
            // read.
            std::optional<KV::Test::KvExpectedFailedChecks> expected;
            if (!c.parsed)
                expected.emplace("Error parsing command line.");
            handler.parse();
        }
        EXPECT_EQ(handler.isParsed(), c.parsed) << name;
        std::map<std::string, std::string> stored;
        // `as<std::string>()` throws when the value holds another type, so an option without a
        // string, such as `-l`, is entered as an empty string. The key still shows that the option
        // was given.
        for (const auto& [key, value] : handler.getVariablesMap())
            stored[key] = value.value().type() == typeid(std::string) ? value.as<std::string>() : "";
        EXPECT_EQ(stored, c.stored) << name;
        EXPECT_EQ(log.count("Error parsing command line : "), c.parsed ? 0 : 1) << name;
        EXPECT_EQ(checks.count("!\"Error parsing command line.\""), c.parsed ? 0 : 1) << name;
    }
}

// Arguments are logged without a separator, so `-l` and `x.groove` appear as `-lx.groove`. Setting
// an empty list logs a line too, which makes the count 2, and leaves no parameters behind for
// later tests.
TEST(KvCommandLineHandlerTest, ParametersAreLoggedConcatenated)
{
    KV::Test::KvLogCapture log;
    KvCommandLineHandler::setCommandLineParameters(toArguments({"-l", "x.groove"}));
    EXPECT_TRUE(log.contains("Commandline parameters:-lx.groove"));
    KvCommandLineHandler::setCommandLineParameters({});
    EXPECT_EQ(log.count("Commandline parameters:"), 2);
}

// Arguments are bytes: a file name in another encoding or a broken sequence
// must become text inside its own length (JUCE's conversion from a start
// pointer alone overran its buffer on an overlong sequence).
TEST(KvCommandLineHandlerTest, ArgumentsOfAnyBytesBecomeText)
{
    struct Case
    {
        std::string bytes;
        bool valid; // well-formed UTF-8: the text is the argument itself
    };
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // without the split, the `2` after `\xff` would become part of the escape.
    const std::vector<Case> cases{
        {"song.groove", true},
        {"B side \xc3\xa4.groove", true},
        {"\xf0\x9f\x8e\xb5 master", true},
        {"", true},
        {"\xc0\x80tail", false},
        {"\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80", false},
        {"-C2\xff" "2\xff\x01", false},
        {"caf\xe9.groove", false},
        {"cut \xe2\x82", false},
        {"\xf8\x88\x80\x80\x80 five", false},
        {"~\xff\xff\xff\xff\xff\xff\xff.cnamiiiii\xfaiiiiiiiI\xf5./c\xff" "d\xfa--\xfb", false},
    };
    // The first entry stands for the program name and is not returned as a parameter. The other
    // pointers refer to strings owned by `cases`, which must stay unchanged while the array is in
    // use.
    std::vector<const char*> argv{"kelvane"};
    for (const auto& c : cases)
        argv.push_back(c.bytes.c_str());
    const auto parameters = KvCommandLineHandler::parametersFromArguments(static_cast<int>(argv.size()), argv.data());
    // The loop pairs parameters and cases by index, so a dropped argument would shift the rest.
    // The empty argument has to be kept for the sizes to agree.
    ASSERT_EQ(parameters.size(), static_cast<int>(cases.size()));
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        const auto& c = cases[index];
        const juce::String& text = parameters[static_cast<int>(index)];
        // For broken input the exact text is left open and just its length is bounded. A character
        // takes at least one byte, so text longer than the argument would mean that bytes beyond
        // its end were read.
        if (c.valid)
            EXPECT_EQ(text.toStdString(), c.bytes) << index;
        else
            EXPECT_LE(text.length(), static_cast<int>(c.bytes.size())) << index;
        // A value taken from such text is read as a path the same way.
        EXPECT_TRUE(KvCommandLineHandler::resolvePath("/music/" + text.toStdString()).isAChildOf(juce::File("/music")) ||
                    text.isEmpty())
            << index;
    }
}

// Matching ignores case and accepts a shortened name (`dis`) as well as a name with more behind it
// (`enabled2`). `throw` fits both throw modes and must give `throw_eh`, while the full `throw_ex`
// must reach its own mode. An empty value matches nothing, although it could be seen as the
// beginning of any name.
TEST(KvCommandLineHandlerTest, AssertModeNamesMatchByCaseAndBeginning)
{
    struct Case
    {
        std::string value;
        bool found;
        AssertionMode mode;
    };
    const Case cases[] = {
        {"DEBUG", true, AssertionMode::DebugBreak},        {"dis", true, AssertionMode::AssertionsDisabled},
        {"th", true, AssertionMode::ThrowKvErrorViaEH},    {"throw", true, AssertionMode::ThrowKvErrorViaEH},
        {"Enabled", true, AssertionMode::AssertionsEnabled}, {"enabled2", true, AssertionMode::AssertionsEnabled},
        {"throw_ex", true, AssertionMode::ThrowException}, {"xyz", false, AssertionMode::Unknown},
        {"", false, AssertionMode::Unknown},
    };
    for (const auto& c : cases)
    {
        const auto mode = matchName(KvCommandLineAction_AssertMode::m_assert_mode_names, c.value);
        EXPECT_EQ(mode.has_value(), c.found) << "'" << c.value << "'";
        // The mode is read only when a match was found; a wrong match result has already been
        // reported by the check above.
        if (mode)
        {
            EXPECT_EQ(*mode, c.mode) << c.value;
        }
    }
    KvStartupHandler startup;
    KvCommandLineAction_AssertMode action(startup);
    // Pins the names and their order as shown to the user, so adding or moving a mode means
    // changing this text too.
    EXPECT_EQ(action.getOptionNames().description, "Set the assert mode. Values are: debug|disabled|enabled|throw_eh|throw_ex");
}

// ------------------------------------------------------------------ phases

using KvMessageShowMessageBox =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ShowMessageBox, KV::Messaging::KvMessagePayloadShowMessageBox>;
using LoadProjectEvent = KV::StateMachine::KvEventProjectProcessing<StateMachineClient::EventId::LoadProject>;

// What the actions sent: project loads, message boxes, quits and self-test runs.
class SentMessages : public KV::Messaging::KvMessageListener<SentMessages>
{
public:
    SentMessages()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &SentMessages::handleMessageStateMachineEvent);
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &SentMessages::handleMessageShowMessageBox);
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &SentMessages::handleMessageShutDownApplication);
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &SentMessages::handleMessageRunTest);
    }
    // Stops here rather than in the base class, because the mutex and the vectors still exist
    // while this destructor runs.
    ~SentMessages() override { stopListening(); }

    void handleMessageStateMachineEvent(KV::StateMachine::KvPoster::StateMachineEventMessage& message)
    {
        // The cast gives null for a different state machine event. That is recorded as "other
        // event", so an unexpected event makes the comparison of `loads` fail instead of passing
        // unnoticed.
        auto event = std::dynamic_pointer_cast<LoadProjectEvent>(message.getPayload().getEvent());
        std::lock_guard lock(m_mutex);
        loads.push_back(event ? event->getFile().getFullPathName().toStdString() : "other event");
    }
    void handleMessageShowMessageBox(KvMessageShowMessageBox& message)
    {
        // Title and text are joined by a bar, as in `Command line handler|File not found:
        // missing.cfg`.
        std::lock_guard lock(m_mutex);
        boxes.push_back(message.getPayload().getTitle().toStdString() + "|" + message.getPayload().getText().toStdString());
    }

    void handleMessageShutDownApplication(KV::Messaging::KvMessagePayloadShutDownApplicaton::Message& message)
    {
        std::lock_guard lock(m_mutex);
        // No outcome in the phase test expects a quit, so a single entry here fails the case and
        // shows its exit code and reason.
        quits.push_back(std::string(KV::Enum::name(message.getPayload().getExitCode())) + "|" +
                        message.getPayload().getReason());
    }

    // Test type, then "command line" when the run reports by its exit code.
    void handleMessageRunTest(KV::Test::AutomatedTest::KvAutomatedTests::MessageRunTest& message)
    {
        const auto& parameters = message.getPayload().getParameters();
        std::lock_guard lock(m_mutex);
        runs.push_back(parameters == nullptr ? "no parameters"
                                             : std::string(KV::Enum::name(parameters->m_test_type)) +
                                                   (parameters->m_command_line ? "|command line" : "|dialog"));
    }

    // Guards the four vectors. It is public because the test takes it as well, and it must not be
    // held while the message loop is pumped, since the handlers lock it.
    std::mutex m_mutex;
    std::vector<std::string> loads;
    std::vector<std::string> boxes;
    std::vector<std::string> quits;
    std::vector<std::string> runs;
};

// Gives a test the configuration and text components and a start folder of its own. The messaging
// environment is declared first, so it is built before the components and destroyed after them.
class KvCommandLinePhasesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_config.create();
        m_texts.create();
        // The random part keeps test processes that run at the same time out of each other's
        // folder.
        m_folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("kv_cmdline_" + juce::String(juce::Random::getSystemRandom().nextInt64()));
        ASSERT_TRUE(m_folder.createDirectory());
        // The file gives `kv_test_key` a value that differs from the empty default, so a test can
        // tell whether the file was loaded.
        m_folder.getChildFile("dev.cfg").replaceWithText("kv_test_key=from_file\n");
        m_folder.getChildFile("song.groove").replaceWithText("{}");
        // Has to be read before the folder changes, as `TearDown` and the second phase go back to
        // it.
        m_previous_folder = juce::File::getCurrentWorkingDirectory();
        // The folder the program is "started" from.
        m_folder.setAsCurrentWorkingDirectory();
    }

    void TearDown() override
    {
        // Leaves the temporary folder before it is deleted; on Windows a process's current folder
        // can't be removed.
        m_previous_folder.setAsCurrentWorkingDirectory();
        // Lets messages still in the queue arrive while the components exist; these are then
        // destroyed in the reverse order of their creation.
        KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(20));
        m_texts.destroy();
        m_config.destroy();
        m_folder.deleteRecursively();
        KvLogger::clearFilters();
    }

    KV::Test::KvMessagingTestEnvironment m_environment;
    KV::Lifecycle::KvComponent_ConfigManager m_config;
    KV::Lifecycle::KvComponent_TextTranslationHandler m_texts;
    juce::File m_folder;
    juce::File m_previous_folder;
};

TEST_F(KvCommandLinePhasesTest, EachActionActsInItsPhase)
{
    // State that should be visible after a phase. The defaults describe a run in which no action
    // did anything, so the named outcomes below set just what differs.
    struct Outcome
    {
        AssertionMode mode = AssertionMode::AssertionsEnabled;
        int max_cores = 0;
        int busy_threads = 0;
        bool filters_cleared = false;
        std::vector<std::string> loads;
        std::vector<std::string> boxes;
        std::vector<std::string> quits;
        std::vector<std::string> runs;
        std::string config_value = "";
        bool suppress_dialogs = false;
        bool unattended = false;
    };
    struct Case
    {
        std::vector<std::string> argv;
        // Expected after the first phase. `second` is the total after both phases, not the second
        // phase alone, because the recorder, the start-up handler and the CPU utility live through
        // the whole case.
        Outcome first;
        Outcome second;
        // The check a bad value fails in each phase.
        const char* check = nullptr;
    };
    const std::string song = m_folder.getChildFile("song.groove").getFullPathName().toStdString();
    const std::string missing = m_folder.getChildFile("missing.cfg").getFullPathName().toStdString();
    Outcome none;
    Outcome throwing;
    throwing.mode = AssertionMode::ThrowException;
    Outcome cpu_0_2;
    cpu_0_2.busy_threads = 2;
    Outcome cpu_2_0;
    cpu_2_0.max_cores = 2;
    // Counts beyond the machine's cores are limited to them.
    const int cores = juce::SystemStats::getNumCpus();
    // On a machine with 8 cores this is "11", and the outcomes below expect 8.
    const std::string too_many = std::to_string(cores + 3);
    Outcome all_cores_busy;
    all_cores_busy.busy_threads = cores;
    Outcome all_cores;
    all_cores.max_cores = cores;
    Outcome logged_all;
    logged_all.filters_cleared = true;
    Outcome loaded;
    // The full path is expected even where the argument is just `song.groove`, which shows that
    // the name was resolved against the start folder.
    loaded.loads = {song};
    Outcome configured_and_loaded;
    configured_and_loaded.loads = {song};
    configured_and_loaded.config_value = "from_file";
    Outcome box_for_missing;
    // The message names the file as it was typed, not as the resolved path.
    box_for_missing.boxes = {"Command line handler|File not found: missing.cfg"};
    // Unattended from the first phase on, so that nothing of a first start
    // waits for a user; failed checks throw from the second.
    Outcome suppressed;
    suppressed.suppress_dialogs = true;
    suppressed.unattended = true;
    Outcome unattended = suppressed;
    unattended.mode = AssertionMode::ThrowException;
    Outcome full_run = unattended;
    full_run.runs = {"AllTests|command line"};
    Outcome functionality_run = unattended;
    functionality_run.runs = {"FunctionalityTest|command line"};

    // The `-C` value is the core limit, then the number of busy threads. A negative number acts as
    // 0, so `+2,-1` gives a limit of 2 and no busy thread. With `2,a` the whole value is dropped,
    // including the valid 2. Options that act in the first phase show the same result in both
    // columns; `-l`, `-c` and file names change something just in the second. A missing project
    // file gives neither a load nor a message box.
    const std::vector<Case> cases{
        {{"-a", "throw_ex"}, throwing, throwing},
        {{"-C", "0,2"}, cpu_0_2, cpu_0_2},
        {{"-C", "2,0"}, cpu_2_0, cpu_2_0},
        {{"-C", "+2,-1"}, cpu_2_0, cpu_2_0},
        {{"-C", "-3,0"}, none, none},
        {{"-C", "0," + too_many}, all_cores_busy, all_cores_busy},
        {{"-C", too_many + ",0"}, all_cores, all_cores},
        {{"-C", "2,a"}, none, none},
        {{"-C", "5"}, none, none, "parts.size() == 2"},
        {{"-a", "xyz"}, none, none, "Unknown assert-mode value given."},
        {{"-a", ""}, none, none, "Unknown assert-mode value given."},
        {{"-l"}, none, logged_all},
        {{"song.groove"}, none, loaded},
        {{"nothing-here.groove"}, none, none},
        {{"-c", "dev.cfg", song}, none, configured_and_loaded},
        {{song, "--set-config", "dev.cfg"}, none, configured_and_loaded},
        {{"-c", "missing.cfg"}, none, box_for_missing},
        {{"-t", "start"}, suppressed, unattended},
        {{"-t", "full"}, suppressed, full_run},
        {{"--test", "functionality"}, suppressed, functionality_run},
        {{}, none, none},
    };
    for (const auto& c : cases)
    {
        std::string name;
        for (const auto& argument : c.argv)
            name += argument + " ";
        KV::Util::KvAssertionControl::setAssertMode(AssertionMode::AssertionsEnabled);
        // Sets a filter for `-l` to remove; without one, cleared filters would look the same as
        // untouched ones.
        KvLogger::addLevelFilter(Orlisk::Lib::Logging::LogLevel::Debug);
        SentMessages sent;
        KvStartupHandler startup;
        KV::Test::KvTestingCpuUtil cpu;
        KvCommandLineHandler::setCommandLineParameters(toArguments(c.argv));

        auto check = [&](const Outcome& expected, const char* phase) {
            // Waits for at least the expected number of messages, and locks only inside the
            // condition so that the handlers can run between two looks.
            KV::Test::pumpMessageLoopUntil(
                [&] {
                    std::lock_guard lock(sent.m_mutex);
                    return sent.loads.size() >= expected.loads.size() && sent.boxes.size() >= expected.boxes.size() &&
                           sent.quits.size() >= expected.quits.size() && sent.runs.size() >= expected.runs.size();
                },
                std::chrono::seconds(20));
            // Gives surplus messages time to arrive. When none are expected the wait above ends at
            // once, so this is what lets an unwanted message show up.
            KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(10));
            EXPECT_EQ(KV::Util::KvAssertionControl::getAssertMode(), expected.mode) << name << phase;
            EXPECT_EQ(cpu.getNumMaxCpuCores(), expected.max_cores) << name << phase;
            // Polled rather than read once, as the count of busy threads may settle a little after
            // the action has returned.
            EXPECT_TRUE(KV::Test::waitUntil([&] { return cpu.getNumBusyThreads() == expected.busy_threads; }))
                << name << phase;
            EXPECT_EQ(!KvLogger::isFiltered(static_cast<int>(Orlisk::Lib::Logging::LogLevel::Debug), 1),
                      expected.filters_cleared)
                << name << phase;
            std::lock_guard lock(sent.m_mutex);
            EXPECT_EQ(sent.loads, expected.loads) << name << phase;
            EXPECT_EQ(sent.boxes, expected.boxes) << name << phase;
            EXPECT_EQ(sent.quits, expected.quits) << name << phase;
            EXPECT_EQ(sent.runs, expected.runs) << name << phase;
            // Looked up afresh at each check because the configuration component is destroyed and
            // created again between cases.
            const auto config = InterfaceManager().getInterface<KV::Config::KvIConfigManager>();
            // A key that no file gave reads as the default.
            EXPECT_EQ(config->retrieveConfigValueString("kv_test_key", ""), expected.config_value) << name << phase;
            EXPECT_EQ(startup.isSuppressDialogs(), expected.suppress_dialogs) << name << phase;
            EXPECT_EQ(KV::Config::findConfigItem<23>()->get(), expected.unattended) << name << phase;
        };

        // Builds a new handler for each phase, so nothing parsed in the first is carried over;
        // both take the same static parameters. The expectation is declared before the temporary
        // handler and so covers its whole life.
        const auto executeActions = [&] {
            std::optional<KV::Test::KvExpectedFailedChecks> expected;
            if (c.check != nullptr)
                expected.emplace(c.check);
            KvCommandLineHandler(startup, cpu).executeActions();
        };

        // Must be set before the actions run, since the phase decides which of them act.
        startup.setStartupState(StartupState::CommandLineFirstPhase);
        executeActions();
        check(c.first, " (first phase)");

        // The working folder changes before the second phase; relative paths
        // keep meaning the folder the program was started from.
        m_previous_folder.setAsCurrentWorkingDirectory();
        startup.setStartupState(StartupState::CommandLineSecondPhase);
        executeActions();
        check(c.second, " (second phase)");
        // Back to the start folder, so that the next case sets its parameters where its relative
        // names are meant to resolve.
        m_folder.setAsCurrentWorkingDirectory();

        // The threads would otherwise go on loading the machine while the case is cleaned up.
        cpu.stopBusyThreads();
        // The `-t` cases switch this item on; the next case expects it to be false again from its
        // first phase.
        KV::Config::findConfigItem<23>()->set(false, Orlisk::Typewrapper::ChangeOptions::None,
                                              Orlisk::Typewrapper::ChangeSource::Setter);
        KvLogger::clearFilters();
        KV::Util::KvAssertionControl::setAssertMode(AssertionMode::AssertionsEnabled);
        // The next case starts without a configuration file.
        m_config.destroy();
        m_config.create();
    }
}

TEST_F(KvCommandLinePhasesTest, BadValuesAreReportedWithTheOptionsName)
{
    struct Case
    {
        // Run in the second phase alone, with neither files nor messages looked at: this test is
        // about what gets logged.
        std::vector<std::string> argv;
        std::string report;
        // Failed check expected once, written as its full expression; empty when the value is
        // reported in the log without a failed check, as for `2,a`.
        std::string check;
    };
    // The report names the option in its long form even when the short one was typed: `-C` is
    // logged as `cpu-debug`, and the shortened `--cpu` as `--cpu-debug`.
    const std::vector<Case> cases{
        {{"-C", "2,a"}, "\"cpu-debug\": value \"2,a\"", ""},
        {{"-C", "3"}, "\"cpu-debug\": value \"3\"", "parts.size() == 2"},
        {{"-a", "xyz"}, "\"set-assert-mode\": value \"xyz\"", "found && \"Unknown assert-mode value given.\""},
        {{"-t", "soon"}, "\"test\": value \"soon\"", "found && \"Unknown test-mode value given.\""},
        {{"--cpu"}, "the required argument for option '--cpu-debug' is missing", "Error parsing command line."},
    };
    for (const auto& c : cases)
    {
        KV::Test::KvLogCapture log;
        KV::Test::KvFailedCheckRecorder checks;
        KvStartupHandler startup;
        KV::Test::KvTestingCpuUtil cpu;
        KvCommandLineHandler::setCommandLineParameters(toArguments(c.argv));
        startup.setStartupState(StartupState::CommandLineSecondPhase);
        {
            std::optional<KV::Test::KvExpectedFailedChecks> expected;
            if (!c.check.empty())
                expected.emplace(c.check);
            // A bad value has to be dealt with inside the handler; an exception that got out would
            // end the start of the program.
            EXPECT_NO_THROW(KvCommandLineHandler(startup, cpu).executeActions()) << c.report;
        }
        EXPECT_TRUE(log.contains(c.report)) << c.report;
        if (!c.check.empty())
        {
            EXPECT_EQ(checks.count(c.check), 1) << c.report;
        }
        // The assert mode belongs to the process, so it is put back for the next case and for
        // later tests.
        KV::Util::KvAssertionControl::setAssertMode(AssertionMode::AssertionsEnabled);
    }
}
} // namespace
