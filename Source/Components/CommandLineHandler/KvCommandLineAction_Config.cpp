/*
 * Hands a configuration file named on the command line to the configuration manager, or posts a
 * warning box when there is no such file. The path goes through the handler's resolvePath(), so a
 * relative name counts from the folder the program was started in.
 */
#include "Components/CommandLineHandler/KvCommandLineAction_Config.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/CommandLineHandler/KvCommandLineHandler.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ConfigManagement/KvIConfigManager.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadShowMessageBox.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Lifecycle
{
namespace
{
using KvMessageShowMessageBox =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ShowMessageBox, KV::Messaging::KvMessagePayloadShowMessageBox>;
} // namespace

std::function<void(const ParamType&)> KvCommandLineAction_Config::getCallback()
{
    return [this](const ParamType& value) {
        if (!isStatePassed(StartupState::CommandLineSecondPhase))
            return;
        const juce::File file = KvCommandLineHandler::resolvePath(value);
        // An empty value resolves to an empty File and a folder fails existsAsFile(); both end in
        // the warning.
        if (file != juce::File() && file.existsAsFile())
        {
            InterfaceManager().getInterface<KV::Config::KvIConfigManager>()->setConfigFilename(file.getFullPathName());
            return;
        }
        // The message shows the value as it was typed, not the resolved path.
        const auto text = KV::Resources::translateAndReplace(KV::Resources::TextIdErrorFileNotFound,
                                                             {"filename", juce::String(value)});
        // Posted instead of shown here, so the callback returns and executeActions() can go on to
        // the actions with higher ids.
        KV::Messaging::KvMessageHandler::postMessageAsync(new KvMessageShowMessageBox(
            "Command line handler", juce::MessageBoxIconType::WarningIcon, KV::Messaging::MessageBoxInvocationMode::Async,
            text, false));
    };
}
} // namespace KV::Lifecycle
