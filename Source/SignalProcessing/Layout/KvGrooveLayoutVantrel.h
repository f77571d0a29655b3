#pragma once

#include "SignalProcessing/Layout/KvGrooveLayoutLathe.h"

namespace KV::SignalProcessing
{
// Lays out a side for the high-density Vantrel technology: as VMS80 but with
// the next turn unweighted; its debug settings can bypass the audio processing
// and lay out a test fragment of a chosen pitch and length instead.
class KvGrooveLayoutVantrel : public KvGrooveLayoutLathe
{
public:
    KvGrooveLayoutVantrel(const KV::Data::KvProjectSettings& settings, KV::Data::KvSide& side)
        : KvGrooveLayoutLathe(settings, side, KvGrooveLayoutVariant::vantrel())
    {
    }
};
} // namespace KV::SignalProcessing
