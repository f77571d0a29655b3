#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

#include "Support/KvTestSupport.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvXServer.h"
#include "Components/Lifecycle/KvShutDownHandler.h"
#include "UserInterface/Common/KvQueuedDisplayEvents.h"

namespace
{
using namespace std::chrono_literals;

// A window whose button ends the message loop, on screen at a fixed place.
class QuitButtonWindow : public juce::Component
{
public:
    QuitButtonWindow()
    {
        addAndMakeVisible(m_button);
        m_button.setBounds(10, 10, 120, 25);
        m_button.onClick = [this]
        {
            m_clicked = true;
            juce::MessageManager::getInstance()->stopDispatchLoop();
        };
        setSize(300, 100);
        addToDesktop(0);
        setTopLeftPosition(50, 50);
        setVisible(true);
    }

    void paint(juce::Graphics& g) override { g.fillAll(ground); }

    // The X server clicks whatever window lies at a point: the window must
    // be on screen first.
    bool onScreen()
    {
        const auto shows = [this](const juce::Image& screen)
        {
            const auto inside = getScreenBounds().getBottomRight() - juce::Point<int>(5, 5);
            return screen.getPixelAt(inside.x, inside.y) == ground;
        };
        if (!KV::Test::pumpMessageLoopUntil([this] { return getPeer() != nullptr && isShowing(); }))
            return false;
        return shows(KV::Test::captureRootWindowWhen(shows));
    }

    static constexpr juce::uint32 ground_argb = 0xFF2A6040;
    const juce::Colour ground{ground_argb};
    juce::TextButton m_button{"Quit"};
    bool m_clicked = false;
};

// Questions the framework asks the server on its own, on the message thread;
// Xlib reads the events the server sent meanwhile along with the reply.
struct Question
{
    const char* name;
    std::function<void(QuitButtonWindow&)> ask;
};

const Question questions[] = {
    {"KeyboardFocus", [](QuitButtonWindow& window) { static_cast<void>(window.getPeer()->isFocused()); }},
    {"Pointer", [](QuitButtonWindow&) { static_cast<void>(juce::Desktop::getInstance().getMousePosition()); }},
};

void PrintTo(const Question& question, std::ostream* out)
{
    *out << question.name;
}

// Runs the framework's own loop, as the application does, until it is told
// to stop; a loop still running after the bound ends the test program,
// failing (nothing else would end it then).
void runTheLoopUntilItEnds()
{
    std::mutex mutex;
    std::condition_variable loop_ended;
    bool ended = false;
    std::thread bound(
        [&]
        {
            std::unique_lock lock(mutex);
            KV::Test::exitUnless(loop_ended.wait_for(lock, 30s, [&] { return ended; }), "The message loop");
        });
    juce::MessageManager::getInstance()->runDispatchLoop();
    {
        std::lock_guard lock(mutex);
        ended = true;
    }
    loop_ended.notify_one();
    bound.join();
}

class KvQueuedDisplayEventsTest : public ::testing::TestWithParam<Question>
{
};

// The application's own loop, as it waits at the end: a click the server
// has sent, read into Xlib's queue by a question, and nothing more coming on
// the connection. The click ends the loop at once.
TEST_P(KvQueuedDisplayEventsTest, AClickReadAlongWithAReplyIsHandledByTheWaitingLoop)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::UI::KvQueuedDisplayEvents::install();
    QuitButtonWindow window;
    ASSERT_TRUE(window.onScreen());
    const auto centre = window.m_button.getScreenBounds().getCentre();
    ASSERT_TRUE(KV::Test::XServer::fakeClick(centre.x, centre.y));
    GetParam().ask(window);

    runTheLoopUntilItEnds();
    EXPECT_TRUE(window.m_clicked);
}

// The quit as the program asks for it, from inside a message whose handling
// ran loops of its own (a modal box): the framework takes its quit message
// there, and its outer loop, whose last round found nothing, waits for
// input before it looks again. Posted messages no longer wake it then. It
// ends at once.
TEST(KvQueuedDisplayEventsQuitTest, AQuitFromInsideNestedLoopsEndsTheOuterLoop)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::UI::KvQueuedDisplayEvents::install();
    // Setting none puts the framework's own quit back, and hands it out.
    const auto quit = KV::Lifecycle::KvShutDownHandler::setQuitFunction(nullptr);
    juce::MessageManager::callAsync(
        [quit]
        {
            auto* message_manager = juce::MessageManager::getInstance();
            for (int round = 0; round < 3; ++round)
                message_manager->runDispatchLoopUntil(20);
            quit(KV::Lifecycle::ApplicationExitCode::Success);
        });
    runTheLoopUntilItEnds();
}

INSTANTIATE_TEST_SUITE_P(Questions, KvQueuedDisplayEventsTest, ::testing::ValuesIn(questions),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
