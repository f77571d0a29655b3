#pragma once

// Pulls in every JUCE module the application uses; the modules themselves are
// compiled once in the kv_juce library.
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_opengl/juce_opengl.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_cryptography/juce_cryptography.h>

#if ! DONT_SET_USING_JUCE_NAMESPACE
using namespace juce;
#endif

namespace ProjectInfo
{
    const char* const  projectName    = "Kelvane";
    const char* const  companyName    = "Kelvane";
    const char* const  versionString  = "2.0.0";
    const int          versionNumber  = 0x20000;
}
