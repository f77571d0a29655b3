#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Common/KvFileChooserDialog.h"
#include "UserInterface/Common/KvUserInteraction.h"

namespace
{
using KV::UI::KvUserInteraction;

// A descriptor the message loop watches, made ready by the test; its
// callback counts its calls and runs `on_ready` once.
class ReadyDescriptor
{
public:
    explicit ReadyDescriptor(std::function<void()> on_ready = {}) : m_on_ready(std::move(on_ready))
    {
        m_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        juce::LinuxEventLoop::registerFdCallback(m_fd, [this](int fd) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(fd, &count, sizeof count);
            ++m_calls;
            if (auto once = std::exchange(m_on_ready, {}))
                once();
        });
    }
    ~ReadyDescriptor()
    {
        juce::LinuxEventLoop::unregisterFdCallback(m_fd);
        ::close(m_fd);
    }
    ReadyDescriptor(const ReadyDescriptor&) = delete;
    ReadyDescriptor& operator=(const ReadyDescriptor&) = delete;

    bool valid() const noexcept { return m_fd >= 0; }
    void makeReady()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto put = ::write(m_fd, &one, sizeof one);
    }
    int calls() const noexcept { return m_calls; }

private:
    int m_fd = -1;
    int m_calls = 0;
    std::function<void()> m_on_ready;
};

struct BoxRow
{
    const char* name;
    // Asks and returns the answer as a number.
    std::function<int(KvUserInteraction&)> ask;
    std::function<juce::Component*()> find;
    juce::KeyPress key;
    const char* button;
    int answer;
};

const char* const chooser_title = "Open Anything";

class KvModalLoopTest : public KV::Test::KvUITest
{
protected:
    KvUserInteraction m_interaction;
};

// The program's boxes are asked from inside a callback of the message loop's
// round, with a descriptor ready behind it in the same round, and more
// descriptors coming ready while the box is up than any round of the
// process has held. The box is answered, every descriptor is served, and the
// round that asked goes on over what it had still to call. Each row readies
// twice as many descriptors as the one before it.
TEST_F(KvModalLoopTest, ABoxAskedInsideACallbackLeavesTheRoundThatAskedItWhole)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    const auto alert = [] { return static_cast<juce::Component*>(KV::Test::findAlertWindow()); };
    const auto chooser = [] { return static_cast<juce::Component*>(KV::Test::findDialogWindow(chooser_title)); };
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    const std::vector<BoxRow> rows = {
        {"three buttons", [](KvUserInteraction& u) { return static_cast<int>(u.showDialogSaveChanges(nullptr)); },
         alert, juce::KeyPress('d', 0, 0), "", 2},
        {"two buttons", [](KvUserInteraction& u) { return int(u.showDialogUseMarkers("Live.wav")); }, alert,
         juce::KeyPress(juce::KeyPress::returnKey), "", 1},
        {"message", [](KvUserInteraction& u) {
             u.showMessageBox(static_cast<int>(juce::MessageBoxIconType::InfoIcon), "Note", "Read me.", {});
             return 7;
         },
         alert, juce::KeyPress(juce::KeyPress::returnKey), "", 7},
        {"file chooser", [folder](KvUserInteraction&) {
             return KV::UI::KvFileChooserDialog::browseForFilesToOpen(chooser_title, folder, "*", false).size();
         },
         chooser, {}, "Cancel", 0},
    };
    int later_count = 16;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<std::unique_ptr<ReadyDescriptor>> later;
        int answer = -1;
        ReadyDescriptor asker([&] {
            for (int i = 0; i < later_count; ++i)
            {
                later.push_back(std::make_unique<ReadyDescriptor>());
                later.back()->makeReady();
            }
            answer = row.ask(m_interaction);
        });
        // Made after the asker, so it comes after it in the round.
        ReadyDescriptor behind;
        ASSERT_TRUE(asker.valid() && behind.valid());
        const auto answerer = row.key.isValid() ? std::make_unique<KV::Test::KvDialogAnswerer>(row.find, row.key)
                                                : std::make_unique<KV::Test::KvDialogAnswerer>(row.find, row.button);
        asker.makeReady();
        behind.makeReady();

        const auto served = [&later] {
            return std::all_of(later.begin(), later.end(), [](const auto& d) { return d->calls() > 0; });
        };
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return answer != -1 && behind.calls() > 0 && served(); }));
        EXPECT_TRUE(answerer->hasAnswered());
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(later.size(), static_cast<std::size_t>(later_count));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return row.find() == nullptr; }));
        later_count *= 2;
    }
}
} // namespace
