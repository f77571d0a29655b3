#include "Main/MainComponent/MainComponent.h"

#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "UserInterface/Common/KvPlaceholderTrace.h"

namespace KV::Main
{
using KV::UI::tracePlaceholderCall;

MainComponent::MainComponent()
{
    addAndMakeVisible(m_tracks_section);
    addAndMakeVisible(m_waveform_section);
    addAndMakeVisible(m_scope_section);
    addAndMakeVisible(m_record_section);
    InterfaceManager().getInterface<KV::UI::KvICommandHandler>()->setupCommands(this);
    m_menu_bar.initialise();
}

void MainComponent::resized()
{
    // The record section fills the window until the real layout exists.
    m_record_section.setBounds(getLocalBounds());
}

void MainComponent::handleCommandApplicationQuit() { tracePlaceholderCall("MainComponent::handleCommandApplicationQuit"); }
void MainComponent::handleCommandProjectNew() { tracePlaceholderCall("MainComponent::handleCommandProjectNew"); }
void MainComponent::handleCommandProjectOpen(juce::File)
{
    tracePlaceholderCall("MainComponent::handleCommandProjectOpen");
}
void MainComponent::handleCommandProjectSave() { tracePlaceholderCall("MainComponent::handleCommandProjectSave"); }
void MainComponent::handleCommandProjectSaveAs() { tracePlaceholderCall("MainComponent::handleCommandProjectSaveAs"); }
void MainComponent::handleCommandProjectGenerate()
{
    tracePlaceholderCall("MainComponent::handleCommandProjectGenerate");
}
void MainComponent::handleCommandProjectClear() { tracePlaceholderCall("MainComponent::handleCommandProjectClear"); }
void MainComponent::handleCommandTransportTogglePlayback()
{
    tracePlaceholderCall("MainComponent::handleCommandTransportTogglePlayback");
}
void MainComponent::handleCommandTransportSkipToTimestamp()
{
    tracePlaceholderCall("MainComponent::handleCommandTransportSkipToTimestamp");
}
void MainComponent::handleCommandTransportPlayDigitalMaster()
{
    tracePlaceholderCall("MainComponent::handleCommandTransportPlayDigitalMaster");
}
void MainComponent::handleCommandTransportPlayAnalogPreview()
{
    tracePlaceholderCall("MainComponent::handleCommandTransportPlayAnalogPreview");
}
void MainComponent::handleCommandAnalysisShowGrooveWidth()
{
    tracePlaceholderCall("MainComponent::handleCommandAnalysisShowGrooveWidth");
}
void MainComponent::handleCommandAnalysisShowGrooveDepth()
{
    tracePlaceholderCall("MainComponent::handleCommandAnalysisShowGrooveDepth");
}
void MainComponent::handleCommandAnalysisShowLand() { tracePlaceholderCall("MainComponent::handleCommandAnalysisShowLand"); }
void MainComponent::handleCommandAnalysisShowStylusVelocity()
{
    tracePlaceholderCall("MainComponent::handleCommandAnalysisShowStylusVelocity");
}
void MainComponent::handleCommandAnalysisShowGrooveView()
{
    tracePlaceholderCall("MainComponent::handleCommandAnalysisShowGrooveView");
}
void MainComponent::handleCommandAnalysisShowScopeView()
{
    tracePlaceholderCall("MainComponent::handleCommandAnalysisShowScopeView");
}
void MainComponent::handleCommandHelpContactSupport()
{
    tracePlaceholderCall("MainComponent::handleCommandHelpContactSupport");
}
void MainComponent::handleCommandHelpFeedback() { tracePlaceholderCall("MainComponent::handleCommandHelpFeedback"); }
} // namespace KV::Main
