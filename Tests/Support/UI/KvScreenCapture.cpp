/*
 * Screen captures come from the X server as raw pixels and become JUCE images in imageOf(). The
 * waiting functions pump the message loop, capture again and hand back their last shot even after
 * a time-out, so the caller has to check it. Artefact files go to a folder per test program. An
 * environment variable set for the child process tells a rerun test that it already has its own
 * display.
 */
#include "Support/UI/KvScreenCapture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>

#include "Support/KvTestSupport.h"
#include "Support/UI/KvBareXServer.h"
#include "Support/UI/KvScreenChange.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvXServer.h"

namespace KV::Test
{
namespace
{
constexpr const char* private_display_variable = "KV_TEST_PRIVATE_DISPLAY";
constexpr const char* artefacts_variable = "KV_TEST_ARTEFACTS";
} // namespace

namespace
{
juce::Image imageOf(const XServer::RootImage& root)
{
    if (root.width <= 0 || root.height <= 0)
        return {};
    // The image is not cleared first, because the loop below writes every pixel.
    juce::Image image(juce::Image::RGB, root.width, root.height, false);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    // Row by row through the pixel pointers, without a call per pixel: the
    // screen is captured again and again while a test waits for a paint.
    const std::uint32_t* source = root.pixels.data();
    for (int y = 0; y < root.height; ++y)
    {
        juce::uint8* target = pixels.getLinePointer(y);
        for (int x = 0; x < root.width; ++x, ++source, target += pixels.pixelStride)
        {
            // Each source pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7:
            // 0x336699 gives 0x33, 0x66 and 0x99. The casts drop the higher bits.
            target[juce::PixelRGB::indexR] = static_cast<juce::uint8>(*source >> 16);
            target[juce::PixelRGB::indexG] = static_cast<juce::uint8>(*source >> 8);
            target[juce::PixelRGB::indexB] = static_cast<juce::uint8>(*source);
        }
    }
    return image;
}
} // namespace

juce::Image captureRootWindow()
{
    return imageOf(XServer::captureRoot());
}

juce::Image captureScreenArea(juce::Rectangle<int> area)
{
    return imageOf(XServer::captureRootArea(area.getX(), area.getY(), area.getWidth(), area.getHeight()));
}

juce::Image captureRootWindowWhen(const std::function<bool(const juce::Image&)>& shows,
                                  std::chrono::milliseconds timeout)
{
    juce::Image shot;
    pumpMessageLoopUntil(
        [&]
        {
            // Comes before the capture, so even the first shot follows 20 ms of message handling,
            // and captures are spaced out.
            pumpMessageLoopFor(std::chrono::milliseconds(20));
            shot = captureRootWindow();
            return shot.isValid() && shows(shot);
        },
        timeout);
    return shot;
}

bool showsComponent(const juce::Image& screen, juce::Component& component)
{
    const auto area = component.getScreenBounds();
    // A component partly off the screen counts as not shown, since its pixels are read at screen
    // positions below.
    if (!screen.isValid() || !screen.getBounds().contains(area) || area.isEmpty())
        return false;
    // At scale 1 a snapshot pixel (x, y) matches the screen pixel at the area's top left plus (x,
    // y).
    const juce::Image painted = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    // One bitmap view of each image, not one per pixel as getPixelAt makes.
    const juce::Image::BitmapData own_pixels(painted, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData screen_pixels(screen, juce::Image::BitmapData::readOnly);
    int compared = 0;
    int differing = 0;
    for (int y = 0; y < painted.getHeight(); ++y)
        for (int x = 0; x < painted.getWidth(); ++x)
        {
            const auto own = own_pixels.getPixelColour(x, y);
            // Where the component leaves its parent to show, the snapshot cannot tell.
            if (own.getAlpha() != 255)
                continue;
            ++compared;
            const auto shown = screen_pixels.getPixelColour(area.getX() + x, area.getY() + y);
            if (std::abs(own.getRed() - shown.getRed()) > 8 || std::abs(own.getGreen() - shown.getGreen()) > 8 ||
                std::abs(own.getBlue() - shown.getBlue()) > 8)
                ++differing;
        }
    // At most one percent may differ: of 20000 compared pixels 200 pass and 201 fail, and below
    // 100 a single one fails. A component without opaque pixels is never reported as shown.
    return compared > 0 && differing * 100 <= compared;
}

juce::Image captureWhenScreenShows(juce::Component& component, std::chrono::milliseconds timeout)
{
    juce::Image shot;
    pumpMessageLoopUntil(
        [&]
        {
            shot = captureRootWindow();
            return showsComponent(shot, component);
        },
        timeout);
    return shot;
}

juce::File artefactsFolder()
{
    const char* configured = std::getenv(artefacts_variable);
    // An empty variable counts as unset.
    const juce::File base = configured != nullptr && *configured != '\0'
                                ? juce::File(juce::String::fromUTF8(configured))
                                : juce::File::getCurrentWorkingDirectory().getChildFile("artefacts");
    // A program named kv_tests_ui gets the folder "ui".
    const juce::String suite =
        juce::File(juce::String(testProgramPath())).getFileName().replace("kv_tests_", "");
    const juce::File folder = base.getChildFile(suite);
    folder.createDirectory();
    return folder;
}

juce::File writeArtefact(const juce::Image& image, const juce::String& file_name)
{
    const juce::File file = artefactsFolder().getChildFile(file_name);
    // A JUCE file stream opens an existing file at its end, so an old picture left in place would
    // stay in front of the new one.
    file.deleteFile();
    juce::PNGImageFormat png;
    {
        // The inner scope closes the stream, so the file is complete before it is returned.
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
    // Lives until this function returns, so the display outlasts the child's run.
    KvBareXServer server;
    if (server.display().empty())
        return -1;
    // The second variable makes isOnPrivateDisplay() true in the child, which then runs the test
    // body instead of starting another child.
    return rerunCurrentTest({}, {{"DISPLAY", server.display()}, {private_display_variable, "1"}}, timeout);
}
} // namespace KV::Test
