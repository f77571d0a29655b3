#include "Support/UI/KvScreenCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Support/KvTestSupport.h"
#include "Support/KvEnvironmentOverride.h"
#include "Support/UI/KvBareXServer.h"
#include "Support/UI/KvXServer.h"

namespace KV::Test
{
namespace
{
constexpr const char* private_display_variable = "KV_TEST_PRIVATE_DISPLAY";
constexpr const char* artefacts_variable = "KV_TEST_ARTEFACTS";
} // namespace

juce::Image captureRootWindow()
{
    const auto root = XServer::captureRoot();
    if (root.width <= 0 || root.height <= 0)
        return {};
    juce::Image image(juce::Image::RGB, root.width, root.height, false);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    const auto* source = root.pixels.data();
    for (int y = 0; y < root.height; ++y)
    {
        auto* line = pixels.getLinePointer(y);
        for (int x = 0; x < root.width; ++x, ++source, line += pixels.pixelStride)
            reinterpret_cast<juce::PixelRGB*>(line)->setARGB(0xFF, static_cast<juce::uint8>(*source >> 16),
                                                             static_cast<juce::uint8>(*source >> 8),
                                                             static_cast<juce::uint8>(*source));
    }
    return image;
}

juce::File artefactsFolder()
{
    const char* configured = std::getenv(artefacts_variable);
    const juce::File base = configured != nullptr && *configured != '\0'
                                ? juce::File(juce::String::fromUTF8(configured))
                                : juce::File::getCurrentWorkingDirectory().getChildFile("artefacts");
    const juce::String suite =
        juce::File(juce::String(testProgramPath())).getFileName().replace("kv_tests_", "");
    const juce::File folder = base.getChildFile(suite);
    folder.createDirectory();
    return folder;
}

juce::File writeArtefact(const juce::Image& image, const juce::String& file_name)
{
    const juce::File file = artefactsFolder().getChildFile(file_name);
    file.deleteFile();
    juce::PNGImageFormat png;
    {
        juce::FileOutputStream stream(file);
        if (!stream.openedOk() || !png.writeImageToStream(image, stream))
            return artefactsFolder().getChildFile(file_name + ".failed");
    }
    return file;
}

bool isOnPrivateDisplay()
{
    return std::getenv(private_display_variable) != nullptr;
}

int rerunOnPrivateDisplay(std::chrono::seconds timeout)
{
    KvBareXServer server;
    if (server.display().empty())
        return -1;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const juce::String filter = juce::String("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    juce::ChildProcess child;
    bool started = false;
    {
        const KvEnvironmentOverride display("DISPLAY", juce::String(server.display()));
        const KvEnvironmentOverride marker(private_display_variable, "1");
        // A disabled test run on purpose stays selected in the rerun.
        started = child.start(juce::StringArray{juce::String(testProgramPath()), filter,
                                                "--gtest_also_run_disabled_tests"},
                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    }
    if (!started)
        return -1;
    // The output is read on its own thread so that a full pipe never stops the child.
    juce::String output;
    std::thread reader([&] { output = child.readAllProcessOutput(); });
    const bool finished = child.waitForProcessToFinish(static_cast<int>(timeout.count() * 1000));
    if (!finished)
        child.kill();
    reader.join();
    int exit_code = finished ? static_cast<int>(child.getExitCode()) : -1;
    // A rerun that ran no test proves nothing.
    if (exit_code == 0 && !output.contains("[  PASSED  ] 1 test."))
        exit_code = -1;
    if (exit_code != 0)
        std::fputs(output.toRawUTF8(), stderr);
    return exit_code;
}
} // namespace KV::Test
