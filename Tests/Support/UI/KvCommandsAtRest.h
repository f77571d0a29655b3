#pragma once

#include <vector>

#include "Infrastructure/Common/KvApplicationExitCode.h"

namespace KV::Main
{
class MainComponent;
}

namespace KV::Test
{
// Waits until the real main component's first entry into DiscLayout has
// taken effect (the empty project's enable list is in force and nothing is
// pending): command states a test posts afterwards are not overwritten.
bool waitUntilMainComponentRests(KV::Main::MainComponent& main);

// For tests of the commands, menus and dialogs that use the real main
// component: waits until its state machine rests in DiscLayout, then enables
// every production command (the tests start from all of them enabled, as a
// project with tracks and analysis data would have them). A quit the
// commands ask for is only recorded: the test's message loop goes on. At the
// end it waits until processing a command started has ended.
class KvCommandsAtRest
{
public:
    explicit KvCommandsAtRest(KV::Main::MainComponent& main);
    ~KvCommandsAtRest();
    KvCommandsAtRest(const KvCommandsAtRest&) = delete;
    KvCommandsAtRest& operator=(const KvCommandsAtRest&) = delete;

    // Enables every production command again and waits until it holds.
    void enableAll();
    const std::vector<KV::Lifecycle::ApplicationExitCode>& quits() const { return m_quits; }

private:
    KV::Main::MainComponent& m_main;
    std::vector<KV::Lifecycle::ApplicationExitCode> m_quits;
};
} // namespace KV::Test
