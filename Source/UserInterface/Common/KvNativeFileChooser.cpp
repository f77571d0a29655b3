/*
 * Asks for files through the desktop's own chooser, kdialog or zenity, run as a child process, and
 * falls back on toolkit windows when neither is found. The command is fixed at construction, and
 * an empty one selects the fallback in both ways of running. runModally blocks in KvModalLoop
 * until the chooser ends, whereas launchAsync returns at once and delivers the files through the
 * callback kept in m_done. For a child process, both read the result from its exit code and its
 * output lines.
 */
#include "UserInterface/Common/KvNativeFileChooser.h"
#include "UserInterface/Common/KvFileChooserDialog.h"
#include "UserInterface/Common/KvModalLoop.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"

#include <memory>
#include <utility>

namespace KV::UI
{
namespace
{
// One path per line: a path may hold the ':' zenity would separate with.
constexpr const char* path_separator = "\n";

std::vector<std::string> toStrings(const juce::StringArray& texts)
{
    std::vector<std::string> result;
    for (const auto& text : texts)
        result.push_back(text.toStdString());
    return result;
}

// Returns 0 when no window is active, and the callers then leave the parent window out.
juce::uint64 activeWindowId()
{
    if (auto* top = juce::TopLevelWindow::getActiveTopLevelWindow())
        return static_cast<juce::uint64>(reinterpret_cast<juce::pointer_sized_uint>(top->getWindowHandle()));
    return 0;
}

// Splits the toolkit's wildcard list and drops the patterns that match everything. For example,
// "*.wav; *.mp3; *" leaves "*.wav" and "*.mp3". Trimming has to come before the removals, or " *"
// would not equal "*". An empty result means that no filter is passed on.
juce::StringArray patterns(const juce::String& pattern)
{
    juce::StringArray tokens;
    tokens.addTokens(pattern, ";,|", "\"");
    tokens.trim();
    tokens.removeEmptyStrings();
    tokens.removeString("*");
    tokens.removeString("*.*");
    return tokens;
}

// The folder to start in, with the proposed file name when the start is a file
// (existing or not); a folder ends with the separator when `mark_folder`.
juce::String startPath(const juce::File& start, bool mark_folder)
{
    // For /music/take.wav, where the file need not exist, the folder is /music if that exists and
    // the home folder otherwise. The name take.wav is proposed in both cases.
    const juce::File folder = start.isDirectory()                       ? start
                              : start.getParentDirectory().isDirectory() ? start.getParentDirectory()
                                                                         : juce::File::getSpecialLocation(
                                                                               juce::File::userHomeDirectory);
    const juce::String name = start.isDirectory() ? juce::String() : start.getFileName();
    if (name.isNotEmpty())
        return folder.getChildFile(name).getFullPathName();
    return folder.getFullPathName() + (mark_folder ? "/" : "");
}

juce::StringArray zenityCommand(const std::string& program, const KvNativeFileChooser::Request& request)
{
    using Mode = KvNativeFileChooser::Mode;
    juce::StringArray command{juce::String(program), "--file-selection"};
    if (request.title.isNotEmpty())
        command.add("--title=" + request.title);
    if (request.mode == Mode::Save)
        command.addArray(juce::StringArray{"--save", "--confirm-overwrite"});
    if (request.mode == Mode::OpenMany)
    {
        command.add("--multiple");
        command.add(juce::String("--separator=") + path_separator);
    }
    if (request.mode == Mode::Folder)
        command.add("--directory");
    // zenity expects the patterns of one filter separated by spaces, so "*.wav;*.mp3" becomes
    // "--file-filter=*.wav *.mp3".
    if (const auto tokens = patterns(request.pattern); !tokens.isEmpty())
        command.add("--file-filter=" + tokens.joinIntoString(" "));
    // An absolute start instead of a change of this process's working folder;
    // the trailing separator opens a folder without proposing a name.
    command.add("--filename=" + startPath(request.start, true));
    return command;
}

juce::StringArray kdialogCommand(const std::string& program, const KvNativeFileChooser::Request& request)
{
    using Mode = KvNativeFileChooser::Mode;
    juce::StringArray command{juce::String(program)};
    if (request.title.isNotEmpty())
        command.add("--title=" + request.title);
    if (const auto window = activeWindowId(); window != 0)
    {
        command.add("--attach");
        command.add(juce::String(window));
    }
    switch (request.mode)
    {
    case Mode::OpenMany:
        // With --separate-output each chosen path comes on a line of its own, which is the form
        // chosenFiles splits.
        command.addArray(juce::StringArray{"--multiple", "--separate-output", "--getopenfilename"});
        break;
    case Mode::Save:
        command.add("--getsavefilename");
        break;
    case Mode::Folder:
        command.add("--getexistingdirectory");
        break;
    case Mode::Open:
        command.add("--getopenfilename");
        break;
    }
    // kdialog takes the start path and then the filter as plain arguments after the mode option,
    // so these additions must stay last and in this order.
    command.add(startPath(request.start, false));
    if (const auto tokens = patterns(request.pattern); !tokens.isEmpty())
        command.add("(" + tokens.joinIntoString(" ") + ")");
    return command;
}
} // namespace

// The command is built from the stored request because the parameter has been moved from. This
// needs m_request to be declared before m_command, since members are initialised in declaration
// order.
KvNativeFileChooser::KvNativeFileChooser(Request request)
    : m_request(std::move(request)), m_command(desktopCommand(m_request))
{
}

KvNativeFileChooser::~KvNativeFileChooser()
{
    // Ends the polling before the process and the callback that timerCallback uses are destroyed.
    stopTimer();
}

juce::StringArray KvNativeFileChooser::desktopCommand(const Request& request)
{
    // kdialog in a KDE session or when zenity is missing, as the desktop expects.
    const std::string kdialog = KvChildProcess::findOnPath("kdialog");
    const std::string zenity = KvChildProcess::findOnPath("zenity");
    const bool kde = juce::SystemStats::getEnvironmentVariable("KDE_FULL_SESSION", {}).equalsIgnoreCase("true");
    // With both programs installed, a KDE session gets kdialog and other sessions get zenity. With
    // only one installed, that one is used whatever the session.
    if (!kdialog.empty() && (kde || zenity.empty()))
        return kdialogCommand(kdialog, request);
    if (!zenity.empty())
        return zenityCommand(zenity, request);
    return {};
}

int KvNativeFileChooser::toolkitFlags(Mode mode)
{
    using Browser = juce::FileBrowserComponent;
    switch (mode)
    {
    case Mode::OpenMany:
        return Browser::openMode | Browser::canSelectFiles | Browser::canSelectMultipleItems;
    case Mode::Save:
        return Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting;
    case Mode::Folder:
        return Browser::openMode | Browser::canSelectDirectories;
    case Mode::Open:
        // Shares the return after the switch, so the function also has a value for a mode outside
        // the enumeration.
        break;
    }
    return Browser::openMode | Browser::canSelectFiles;
}

std::unique_ptr<juce::FileChooser> KvNativeFileChooser::makeToolkitChooser() const
{
    // The framework's own window: its native variant is the one replaced here.
    return std::make_unique<juce::FileChooser>(m_request.title, m_request.start, m_request.pattern, false, false,
                                               nullptr);
}

juce::Array<juce::File> KvNativeFileChooser::chosenFiles() const
{
    juce::Array<juce::File> files;
    // Both programs exit with a code other than 0 on Cancel, so that counts as no choice, whatever
    // was printed.
    if (m_process == nullptr || m_process->exitCode() != 0)
        return files;
    // The empty set of quote characters keeps a quotation mark in a file name from joining lines.
    const auto lines = juce::StringArray::fromTokens(juce::String::fromUTF8(m_process->output().c_str()),
                                                     path_separator, "");
    // The output "/a/x.wav\n/a/y.wav\n" splits into two paths and an empty last token, which the
    // test for an absolute path drops.
    for (const auto& line : lines)
        if (juce::File::isAbsolutePath(line))
            files.add(juce::File(line));
    return files;
}

void KvNativeFileChooser::startDesktopChooser()
{
    // zenity stays above the window it was opened from.
    std::vector<std::string> environment;
    if (const auto window = activeWindowId(); window != 0)
        environment.push_back("WINDOWID=" + std::to_string(window));
    m_process = std::make_unique<KvChildProcess>(toStrings(m_command), environment);
}

juce::Array<juce::File> KvNativeFileChooser::runModally()
{
    if (m_command.isEmpty())
    {
        // Opening takes a typed or pasted path, which the framework's window
        // refuses when several files may be chosen.
        if (m_request.mode == Mode::Open || m_request.mode == Mode::OpenMany)
            return KvFileChooserDialog::browseForFilesToOpen(m_request.title, m_request.start, m_request.pattern,
                                                             m_request.mode == Mode::OpenMany);
        // Only Save and Folder get this far; both open modes have returned above.
        m_toolkit_chooser = makeToolkitChooser();
        // The chooser may still answer after a quit ended the wait.
        const auto chosen = std::make_shared<bool>(false);
        m_toolkit_chooser->launchAsync(toolkitFlags(m_request.mode),
                                       KV::ErrorHandling::KvTryCatchWrappedCallable(
                                           [chosen](const juce::FileChooser&) { *chosen = true; }));
        KvModalLoop::runUntil([chosen] { return *chosen; });
        if (!*chosen)
            return {};
        return m_toolkit_chooser->getResults();
    }
    startDesktopChooser();
    KvModalLoop::runUntil([this] { return !m_process->isRunning(); });
    // Still running here means that runUntil gave up because the framework is to stop, not because
    // the user answered.
    if (m_process->isRunning())
    {
        // The application quits: no choice.
        m_process->kill();
        return {};
    }
    return chosenFiles();
}

void KvNativeFileChooser::launchAsync(Callback done)
{
    // Stored before anything is launched, because both the toolkit's callback and the timer take
    // it from here.
    m_done = std::move(done);
    if (m_command.isEmpty())
    {
        // Kept in a member because launchAsync returns at once, while the chooser must live until
        // the user answers.
        m_toolkit_chooser = makeToolkitChooser();
        m_toolkit_chooser->launchAsync(toolkitFlags(m_request.mode),
                                       KV::ErrorHandling::KvTryCatchWrappedCallable([this](const juce::FileChooser& chooser) {
                                           // The callback may release this chooser.
                                           if (auto done = std::exchange(m_done, {}))
                                               done(chooser.getResults());
                                       }));
        return;
    }
    startDesktopChooser();
    // Looks for the end of the process about every 100 ms, so the callback runs on the message
    // thread shortly after the chooser closes.
    startTimer(100);
}

void KvNativeFileChooser::timerCallback()
{
    KV::ErrorHandling::KvTryCatchWrappedCallable([this] {
        if (m_process != nullptr && m_process->isRunning())
            return;
        // Stopped before the callback runs, so that a callback that opens a message loop of its
        // own is not met by further ticks. The files are collected before the call begins, and no
        // member is touched after it.
        stopTimer();
        // The callback may release this chooser.
        if (auto done = std::exchange(m_done, {}))
            done(chosenFiles());
    })();
}

juce::Array<juce::File> KvNativeFileChooser::choose(const Request& request)
{
    KvNativeFileChooser chooser(request);
    return chooser.runModally();
}

// An empty file stands for no choice; of several chosen files only the first is returned.
juce::File KvNativeFileChooser::chooseOne(const Request& request)
{
    const auto files = choose(request);
    return files.isEmpty() ? juce::File() : files.getFirst();
}
} // namespace KV::UI
