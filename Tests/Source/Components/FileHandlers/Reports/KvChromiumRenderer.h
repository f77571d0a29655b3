#pragma once

#include <JuceHeader.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace KV::Test
{
// Renders a page in headless Chromium (the Debian package), the way the
// cutting engineer opens a report. Each run has a private profile folder,
// no network (every host name fails to resolve) and a hard time-out.
//
//   KvChromiumRenderer chromium(scratch_folder);
//   const auto seen = chromium.inspect(report_file);   // visible text, title, active elements
//   chromium.screenshot(report_file, png_file);
class KvChromiumRenderer
{
public:
    static constexpr const char* executable = "/usr/bin/chromium";
    static constexpr int time_limit_seconds = 60;

    struct Inspection
    {
        bool rendered = false;
        std::string diagnostics;
        juce::String title;
        // The page's text as rendered (innerText of the body).
        juce::String visible_text;
        // Elements that would run or fetch something: script, img, iframe, object, embed.
        int active_elements = -1;
    };

    explicit KvChromiumRenderer(juce::File work_folder) : m_work(std::move(work_folder)) {}

    static bool isInstalled() { return juce::File(executable).existsAsFile(); }

    // Loads the page in a frame of a small probe page that reports what the
    // page shows, and reads the probe's result from the dumped document.
    Inspection inspect(const juce::File& page) const
    {
        const juce::File copy = m_work.getChildFile("page.html");
        page.copyFileTo(copy);
        const juce::File probe = m_work.getChildFile("probe.html");
        probe.replaceWithText(
            "<!DOCTYPE html><html><body><pre id='result'></pre>"
            "<iframe src='page.html' onload=\"var d=this.contentDocument;"
            "document.getElementById('result').textContent=JSON.stringify({title:d.title,text:d.body.innerText,"
            "active:d.querySelectorAll('script,img,iframe,object,embed').length});\"></iframe></body></html>");
        const juce::File output = m_work.getChildFile("dump.txt");
        Inspection seen;
        seen.rendered = run({"--allow-file-access-from-files", "--dump-dom", fileUrl(probe)}, output, seen.diagnostics);
        if (!seen.rendered)
            return seen;

        // The result stands as the text of the pre element, escaped for HTML.
        const juce::String dump = output.loadFileAsString();
        const juce::String start_tag = "<pre id=\"result\">";
        const juce::String escaped = dump.fromFirstOccurrenceOf(start_tag, false, false).upToFirstOccurrenceOf("</pre>", false, false);
        const juce::String json = escaped.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
        const juce::var result = juce::JSON::parse(json);
        if (!result.isObject())
        {
            seen.rendered = false;
            seen.diagnostics += "no probe result in: " + dump.toStdString();
            return seen;
        }
        seen.title = result["title"].toString();
        seen.visible_text = result["text"].toString();
        seen.active_elements = static_cast<int>(result["active"]);
        return seen;
    }

    // Writes a PNG of the page as printed on screen.
    bool screenshot(const juce::File& page, const juce::File& png, std::string& diagnostics) const
    {
        png.deleteFile();
        return run({"--hide-scrollbars", "--window-size=1000,2400", "--screenshot=" + png.getFullPathName().toStdString(),
                    fileUrl(page)},
                   m_work.getChildFile("screenshot.txt"), diagnostics) &&
               png.existsAsFile() && png.getSize() > 0;
    }

private:
    static std::string fileUrl(const juce::File& file)
    {
        return juce::URL(file).toString(false).toStdString();
    }

    // Runs Chromium under coreutils' timeout, with standard output into
    // `output`; true when it ended by itself with status 0.
    bool run(const std::vector<std::string>& page_arguments, const juce::File& output, std::string& diagnostics) const
    {
        const juce::File profile = m_work.getChildFile("profile_" + juce::Uuid().toString());
        const juce::File errors = m_work.getChildFile("chromium_errors.txt");
        std::vector<std::string> arguments{"/usr/bin/timeout",
                                           "--kill-after=10",
                                           std::to_string(time_limit_seconds),
                                           executable,
                                           "--headless",
                                           "--no-sandbox",
                                           "--disable-gpu",
                                           "--no-first-run",
                                           "--disable-extensions",
                                           "--disable-background-networking",
                                           "--disable-component-update",
                                           "--disable-sync",
                                           "--host-resolver-rules=MAP * ~NOTFOUND",
                                           "--user-data-dir=" + profile.getFullPathName().toStdString()};
        arguments.insert(arguments.end(), page_arguments.begin(), page_arguments.end());
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.getFullPathName().toRawUTF8(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.getFullPathName().toRawUTF8(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
        {
            diagnostics = "could not start " + std::string(executable);
            return false;
        }
        int status = 0;
        // timeout ends Chromium at the latest after the limit and the kill grace.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
        profile.deleteRecursively();
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ok)
            diagnostics = "chromium ended with status " + std::to_string(status) + ": " +
                          errors.loadFileAsString().getLastCharacters(2000).toStdString();
        return ok;
    }

    juce::File m_work;
};
} // namespace KV::Test
