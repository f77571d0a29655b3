/*
 * Runs the native file chooser against small shell scripts that take the place of zenity and
 * kdialog, and checks both sides of the exchange. The fixture keeps one temporary folder for the
 * scripts and one as the start folder. A test puts the script folder at the front of PATH,
 * installs a script and then calls the chooser. The request comes back through the file of
 * arguments the script writes, the answer through the files the chooser returns. The PATH override
 * is held in a local, so it must be declared before the chooser is called.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "Support/KvEnvironmentOverride.h"
#include "UserInterface/Common/KvNativeFileChooser.h"
#include "UserInterface/Common/KvUserInteraction.h"

namespace
{
using KV::UI::KvNativeFileChooser;
using KV::UI::KvUserInteraction;

// A stand-in for the desktop's chooser on PATH: it writes its arguments one a
// line to a file beside it, prints the given answer and ends with the given code.
class KvNativeFileChooserTest : public ::testing::Test
{
protected:
    KvNativeFileChooserTest()
    {
        EXPECT_TRUE(m_tools.createDirectory());
        EXPECT_TRUE(m_start.createDirectory());
    }

    // The answer is put between single quotes in the script, so it must not hold one itself; a
    // newline in it is passed on as it is. An argument that holds a newline fills two lines of the
    // file: a separator option ending in a newline is read back as "--separator=" and an empty
    // entry.
    void installTool(const char* name, const juce::String& answer, int exit_code)
    {
        const juce::File tool = m_tools.getChildFile(name);
        // No byte order mark and plain "\n" line ends: the system finds the interpreter only if
        // the file starts with "#!" and the name after it has no carriage return.
        ASSERT_TRUE(tool.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments().getFullPathName() +
                                         "'\nprintf '%s' '" + answer + "'\nexit " + juce::String(exit_code) + "\n",
                                         false, false, "\n"));
        ASSERT_TRUE(tool.setExecutePermission(true));
    }
    juce::File arguments() const { return m_tools.getChildFile("arguments"); }
    juce::StringArray argumentsGiven() const
    {
        // Each argument ends in a newline, the last one too; trimEnd removes that so no empty
        // entry follows. Empty arguments at the very end are lost with it.
        return juce::StringArray::fromLines(arguments().loadFileAsString().trimEnd());
    }
    KV::Test::KvEnvironmentOverride pathWithTools() const
    {
        return KV::Test::KvEnvironmentOverride("PATH", m_tools.getFullPathName() + ":/usr/bin:/bin");
    }

    // The two File members below are initialised from these, so these must be declared first.
    juce::TemporaryFile m_tools_file;
    juce::TemporaryFile m_start_file;
    juce::File m_tools = m_tools_file.getFile();
    juce::File m_start = m_start_file.getFile();
};

// Files another thread opens while the chooser runs stay open: the
// framework's child process closed its pipe twice, and a file opened between
// the two closes was closed under its owner. Nor may the chooser move this
// process's working folder to where it starts.
TEST_F(KvNativeFileChooserTest, AnotherThreadsFilesAndTheWorkingFolderStayWhileTheChooserRuns)
{
    const juce::String chosen = "/media/take: one/side A.groove";
    installTool("zenity", chosen + "\n", 0);
    const auto path = pathWithTools();
    const juce::File working_folder = juce::File::getCurrentWorkingDirectory();

    std::atomic<bool> stop{false};
    std::atomic<int> lost{0};
    // A new descriptor takes the lowest free number, so this thread soon gets a number the chooser
    // has just given up. If the chooser closed that number again, fcntl or close would fail here
    // and be counted.
    std::thread opener([&] {
        while (!stop)
        {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            for (int check = 0; check < 50; ++check)
                if (::fcntl(fd, F_GETFD) < 0)
                    ++lost;
            if (::close(fd) != 0)
                ++lost;
        }
    });
    for (int run = 0; run < 20; ++run)
    {
        const KvUserInteraction::FileChooserRequest request{"Open project", m_start, "*.groove", false};
        // EXPECT, not ASSERT: returning from the test while the thread is still joinable would end
        // the whole program.
        EXPECT_EQ(KvUserInteraction::chooseFile(request), juce::File(chosen));
    }
    stop = true;
    opener.join();
    EXPECT_EQ(lost.load(), 0);
    EXPECT_EQ(juce::File::getCurrentWorkingDirectory(), working_folder);
}

// What each desktop chooser is asked, and that a cancelled one chooses nothing.
TEST_F(KvNativeFileChooserTest, EachDesktopChooserGetsItsArgumentsAndGivesItsChoiceBack)
{
    using Mode = KvNativeFileChooser::Mode;
    struct Case
    {
        const char* tool;
        Mode mode;
        const char* answer;
        int exit_code;
        // Empty means the arguments of that row are not compared.
        juce::StringArray expected_arguments;
        juce::StringArray expected_files;
    };
    const juce::String start = m_start.getFullPathName();
    const std::vector<Case> cases{
        {"zenity", Mode::Open, "/a/b c.wav\n", 0,
         {"--file-selection", "--title=Add \"track\"; $(id)", "--file-filter=*.wav *.flac", "--filename=" + start + "/"},
         {"/a/b c.wav"}},
        {"zenity", Mode::Save, "/a/new.groove\n", 0,
         {"--file-selection", "--title=Add \"track\"; $(id)", "--save", "--confirm-overwrite", "--file-filter=*.wav *.flac",
          "--filename=" + start + "/"},
         {"/a/new.groove"}},
        {"zenity", Mode::OpenMany, "/a/x:1.wav\n/b/y.flac\n", 0,
         {"--file-selection", "--title=Add \"track\"; $(id)", "--multiple", "--separator=", "",
          "--file-filter=*.wav *.flac", "--filename=" + start + "/"},
         {"/a/x:1.wav", "/b/y.flac"}},
        {"zenity", Mode::Open, "", 1, {}, {}},
        {"kdialog", Mode::Folder, "/a/folder\n", 0,
         {"--title=Add \"track\"; $(id)", "--getexistingdirectory", start, "(*.wav *.flac)"},
         {"/a/folder"}},
        {"kdialog", Mode::OpenMany, "/a/x.wav\n/b/y.wav\n", 0,
         {"--title=Add \"track\"; $(id)", "--multiple", "--separate-output", "--getopenfilename", start,
          "(*.wav *.flac)"},
         {"/a/x.wav", "/b/y.wav"}},
    };
    const auto path = pathWithTools();
    for (const auto& test_case : cases)
    {
        SCOPED_TRACE(juce::String(test_case.tool) + " " + juce::String(static_cast<int>(test_case.mode)));
        // A zenity left from an earlier row would be taken before kdialog, and an old arguments
        // file could pass for this row's.
        m_tools.getChildFile("zenity").deleteFile();
        m_tools.getChildFile("kdialog").deleteFile();
        arguments().deleteFile();
        installTool(test_case.tool, test_case.answer, test_case.exit_code);

        const auto files =
            KvNativeFileChooser::choose({"Add \"track\"; $(id)", m_start, "*.wav;*.flac", test_case.mode});
        juce::StringArray paths;
        for (const auto& file : files)
            paths.add(file.getFullPathName());
        EXPECT_EQ(paths, test_case.expected_files);
        if (!test_case.expected_arguments.isEmpty())
        {
            EXPECT_EQ(argumentsGiven(), test_case.expected_arguments);
        }
    }
}

// The tools are added in rising order of preference: no tool gives an empty command, kdialog alone
// is taken, and zenity, once there, is taken before it. Installed the other way round, kdialog
// would never be seen to be chosen.
TEST_F(KvNativeFileChooserTest, WithoutADesktopChooserNoneIsStarted)
{
    const auto path = pathWithTools();
    EXPECT_TRUE(KvNativeFileChooser::desktopCommand({"Open", m_start, "", KvNativeFileChooser::Mode::Open}).isEmpty());
    installTool("kdialog", "", 0);
    EXPECT_EQ(KvNativeFileChooser::desktopCommand({"Open", m_start, "", KvNativeFileChooser::Mode::Open})[0],
              m_tools.getChildFile("kdialog").getFullPathName());
    installTool("zenity", "", 0);
    EXPECT_EQ(KvNativeFileChooser::desktopCommand({"Open", m_start, "", KvNativeFileChooser::Mode::Open})[0],
              m_tools.getChildFile("zenity").getFullPathName());
}
} // namespace
