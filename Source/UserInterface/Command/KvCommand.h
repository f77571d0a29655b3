#pragma once

#include <atomic>
#include <functional>

#include "Infrastructure/Common/KvCommandIdentifier.h"
#include "UserInterface/Command/ICommand.h"
#include "Utilities/KvFunctor.h"

namespace KV::UI
{
// One user command: id, translated name, default key and the function that
// runs it. Only the two flags change; they are written on the message thread
// and may be read from any thread (the self-test polls them).
class KvCommand final : public ICommand, public ICommandModifier, public KV::Util::KvFunctor
{
public:
    KvCommand(KvCommandIdentifier id, const juce::String& name, ICommand::Shortcut shortcut,
              std::function<void()> function);

    // Logs the call, then runs the function when the command is enabled;
    // whatever the function throws reaches the caller.
    void execute() override;
    bool isEnabled() const override { return m_enabled.load(); }
    bool isTicked() const override { return m_ticked.load(); }
    juce::String getName() const override { return m_name; }
    ICommand::Shortcut getShortcut() const override { return m_shortcut; }
    void setEnabled(bool enabled) override { m_enabled.store(enabled); }
    void setTicked(bool ticked) override { m_ticked.store(ticked); }

private:
    const KvCommandIdentifier m_id;
    const juce::String m_name;
    const ICommand::Shortcut m_shortcut;
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_ticked{false};
};
} // namespace KV::UI
