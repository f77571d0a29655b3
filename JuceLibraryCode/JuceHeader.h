#pragma once

// The JUCE modules the engine uses throughout; the modules themselves are
// compiled once in the kv_juce library. A source that uses windows, audio
// devices, plug-in processors, thumbnails, dsp or cryptography includes that
// module itself: parsing every module cost each source some seconds.
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#if ! DONT_SET_USING_JUCE_NAMESPACE
using namespace juce;
#endif

namespace ProjectInfo
{
    const char* const  projectName    = "Kelvane";
    const char* const  companyName    = "Kelvane";
}
