/*
 * Checks who is told about a run level change and in which order. The table test replays register
 * and unregister steps on a handler of its own and compares the shared record afterwards. The
 * second test covers clients derived from the template, which register themselves with the
 * process-wide handler for as long as they live.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Infrastructure/RunlevelHandler/KvRunlevelClient.h"
#include "Infrastructure/RunlevelHandler/KvRunlevelHandler.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvFailedChecks.h"
#include "Utilities/Singleton.h"

namespace
{
using KV::Lifecycle::KvRunlevelClientBase;
using KV::Lifecycle::KvRunlevelHandler;
using RunLevel = Interfaceable::RunLevel;

// Notes its name in the shared record on every notification.
class NamedClient : public KvRunlevelClientBase
{
public:
    // The record is held by reference and shared by the clients of a case, so it shows the order
    // across clients. It has to outlive them.
    NamedClient(std::string name, std::vector<std::string>& record) : m_name(std::move(name)), m_record(record) {}
    void runLevelChanged(RunLevel level) override
    {
        m_record.push_back(m_name + ":" + std::string(KV::Enum::name(level)));
    }

private:
    std::string m_name;
    std::vector<std::string>& m_record;
};

TEST(KvRunlevelHandlerTest, ClientsHearInRegistrationOrder)
{
    struct Case
    {
        const char* name;
        // "+A" registers A, "-A" unregisters A.
        std::vector<std::string> steps;
        std::vector<std::string> expected;
        int failed_checks;
    };
    // In the case with A registered twice, the second attempt fails one check and adds nothing, so
    // A is still notified once. A client that comes back goes to the end, which gives B before A.
    const std::vector<Case> cases{
        {"three in order", {"+A", "+B", "+C"}, {"A:Running", "B:Running", "C:Running"}, 0},
        {"middle one leaves", {"+A", "+B", "+C", "-B"}, {"A:Running", "C:Running"}, 0},
        {"registered twice, held once", {"+A", "+A"}, {"A:Running"}, 1},
        {"unknown client leaves", {"+A", "-C"}, {"A:Running"}, 0},
        {"no clients", {}, {}, 0},
        {"leaves and comes back last", {"+A", "+B", "-A", "+A"}, {"B:Running", "A:Running"}, 0},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> record;
        NamedClient a("A", record), b("B", record), clientC("C", record);
        auto client = [&](char letter) -> KvRunlevelClientBase* {
            // Any letter but A and B stands for clientC, which "-C" uses as a client that was
            // never registered.
            return letter == 'A' ? static_cast<KvRunlevelClientBase*>(&a) : letter == 'B' ? &b : &clientC;
        };
        KvRunlevelHandler handler;
        KV::Test::KvFailedCheckRecorder checks;
        {
            // The expectation is set up only for a case that is meant to fail a check, and it ends
            // with this block, before the clients are notified.
            std::optional<KV::Test::KvExpectedFailedChecks> expected;
            if (c.failed_checks > 0)
                expected.emplace("Attempt to add client a second time");
            for (const auto& step : c.steps)
            {
                if (step[0] == '+')
                    handler.registerClient(client(step[1]));
                else
                    handler.unregisterClient(client(step[1]));
            }
        }
        handler.notifyClients(RunLevel::Running);
        EXPECT_EQ(record, c.expected) << c.name;
        // The recorder keeps the expression of the failed check as source text, so the search text
        // includes the exclamation mark and the quotes.
        EXPECT_EQ(checks.count("!\"Attempt to add client a second time\""), c.failed_checks) << c.name;
    }
}

// A client of the template kind, as units declare them.
class ScopedClient : public KV::Lifecycle::KvRunlevelClient<ScopedClient>
{
public:
    explicit ScopedClient(std::vector<RunLevel>& record) : m_record(record) {}
    void runLevelChanged(RunLevel level) override { m_record.push_back(level); }

private:
    std::vector<RunLevel>& m_record;
};

TEST(KvRunlevelHandlerTest, TemplateClientIsRegisteredOnlyWhileItLives)
{
    // ScopedClient is given no handler, so the test has to notify through the singleton to reach
    // it.
    auto& handler = Orlisk::Lib::Util::Singleton<KvRunlevelHandler>::getInstance();
    std::vector<RunLevel> record;
    {
        ScopedClient client(record);
        handler.notifyClients(RunLevel::Initializing);
    }
    // The client is gone by now, so the record keeps its single Initializing entry.
    handler.notifyClients(RunLevel::Shutdown);
    EXPECT_EQ(record, std::vector<RunLevel>{RunLevel::Initializing});
}
} // namespace
