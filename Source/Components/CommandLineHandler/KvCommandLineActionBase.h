#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Components/Lifecycle/KvStartupHandler.h"

namespace KV::Lifecycle
{
// The value handed to an action's callback: the option's value, empty for a switch.
using ParamType = std::string;

enum class KvCommandLineOptionType : std::int32_t
{
    Switch = 0,
    Value = 1
};

struct KvCommandLineOptionNames
{
    // One letter, or empty when the option has no short form.
    std::string short_name;
    // Also the key under which the handler finds the option's value.
    std::string long_name;
    std::string description;
};

// One option of the command line and what it does. The handler calls the
// callback in both phases of start-up; the callback decides by the start-up
// state whether it acts.
class KvCommandLineActionBase
{
public:
    using Ptr = std::shared_ptr<KvCommandLineActionBase>;

    explicit KvCommandLineActionBase(const KvStartupHandler& startup_handler) : m_startup_handler(startup_handler) {}
    virtual ~KvCommandLineActionBase() = default;

    virtual KvCommandLineOptionType getOptionType() = 0;
    virtual int getActionId() = 0;
    virtual KvCommandLineOptionNames getOptionNames() = 0;
    virtual std::function<void(const ParamType&)> getCallback() = 0;

protected:
    bool isStatePassed(StartupState state) const { return m_startup_handler.isStatePassed(state); }
    // Logs a value the option cannot use, naming the option; start-up goes on.
    void reportBadValue(const ParamType& value, const std::string& expected);

private:
    const KvStartupHandler& m_startup_handler;
};
} // namespace KV::Lifecycle
