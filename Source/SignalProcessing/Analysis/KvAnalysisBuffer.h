#pragma once

#include "SignalProcessing/Analysis/KvAnalysisBlock.h"

#include <JuceHeader.h>

namespace KV::Data
{
// One record per analysis block of a side, in block order. clear() sets the
// count to 0 and releases the storage; the records are written unchanged into
// the analysis cache file.
using KvAnalysisBuffer = juce::Array<KvAnalysisBlock>;
} // namespace KV::Data
