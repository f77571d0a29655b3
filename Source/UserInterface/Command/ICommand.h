#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace KV::UI
{
// What every user command offers: run it and query its state.
class ICommand
{
public:
    using SharedPtr = std::shared_ptr<ICommand>;

    struct Shortcut
    {
        int keyCode = 0;
        juce::ModifierKeys modifiers;
    };
    static inline const Shortcut NoShortcut{0, juce::ModifierKeys()};

    virtual ~ICommand() = default;

    virtual void execute() = 0;
    virtual bool isEnabled() const = 0;
    virtual bool isTicked() const = 0;
    virtual juce::String getName() const = 0;
    virtual Shortcut getShortcut() const = 0;
};

// Changes a command's state; tells nobody (the command handler does).
class ICommandModifier
{
public:
    virtual ~ICommandModifier() = default;

    virtual void setEnabled(bool enabled) = 0;
    virtual void setTicked(bool ticked) = 0;
};
} // namespace KV::UI
