#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Menu/KvMenuBar.h"
#include "UserInterface/Sections/Analysis/KvAnalysisSection.h"
#include "UserInterface/Sections/Control/KvAnalysisControlSection.h"
#include "UserInterface/Sections/Control/KvMeterSection.h"
#include "UserInterface/Sections/Control/KvPresetControlSection.h"
#include "UserInterface/Sections/Control/KvTransportControlSection.h"
#include "UserInterface/Sections/Record/KvRecordSection.h"
#include "UserInterface/Sections/Status/KvStatusSection.h"
#include "UserInterface/Sections/Scope/KvScopeSection.h"
#include "UserInterface/Sections/Tracks/KvTracksSection.h"
#include "UserInterface/Sections/Waveform/KvWaveformSection.h"

namespace KV::Main
{
// The content of the main window. So far it holds the sections the commands
// reach and hands itself to the command handler; its command callbacks only
// trace their call.
class MainComponent final : public juce::Component
{
public:
    MainComponent();

    KV::UI::KvTracksSection& getTracksSection() { return m_tracks_section; }
    KV::UI::KvWaveformSection& getWaveformSection() { return m_waveform_section; }
    KV::UI::KvScopeSection& getScopeSection() { return m_scope_section; }
    KV::UI::KvRecordSection& getRecordSection() { return m_record_section; }
    // The main window installs it.
    KV::UI::KvMenuBar& getMenuBar() { return m_menu_bar; }

    void handleCommandApplicationQuit();
    void handleCommandProjectNew();
    void handleCommandProjectOpen(juce::File file);
    void handleCommandProjectSave();
    void handleCommandProjectSaveAs();
    void handleCommandProjectGenerate();
    void handleCommandProjectClear();
    void handleCommandTransportTogglePlayback();
    void handleCommandTransportSkipToTimestamp();
    void handleCommandTransportPlayDigitalMaster();
    void handleCommandTransportPlayAnalogPreview();
    void handleCommandAnalysisShowGrooveWidth();
    void handleCommandAnalysisShowGrooveDepth();
    void handleCommandAnalysisShowLand();
    void handleCommandAnalysisShowStylusVelocity();
    void handleCommandAnalysisShowGrooveView();
    void handleCommandAnalysisShowScopeView();
    void handleCommandHelpContactSupport();
    void handleCommandHelpFeedback();

    void resized() override;

private:
    KV::UI::KvTracksSection m_tracks_section;
    KV::UI::KvWaveformSection m_waveform_section;
    KV::UI::KvScopeSection m_scope_section;
    KV::UI::RenderComponent m_render_component;
    KV::UI::KvRecordSection m_record_section{m_render_component};
    KV::UI::KvMenuBar m_menu_bar;
    KV::UI::KvAnalysisSection m_analysis_section;
    KV::UI::KvStatusSection m_status_section;
    KV::UI::KvPresetControlSection m_preset_control_section;
    KV::UI::KvTransportControlSection m_transport_control_section;
    KV::UI::KvAnalysisControlSection m_analysis_control_section;
    KV::UI::KvMeterSection m_meter_section;
};
} // namespace KV::Main
