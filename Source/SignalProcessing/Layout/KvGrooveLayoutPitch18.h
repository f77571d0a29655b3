#pragma once

#include "SignalProcessing/Layout/KvGrooveLayoutLathe.h"

namespace KV::SignalProcessing
{
// Lays out a side for the VMS70 lathe with the Pitch18 pitch computer: the
// lead-in lasts a set number of revolutions, and the pitch control takes the
// next turn unweighted.
class KvGrooveLayoutPitch18 : public KvGrooveLayoutLathe
{
public:
    KvGrooveLayoutPitch18(const KV::Data::KvProjectSettings& settings, KV::Data::KvSide& side)
        : KvGrooveLayoutLathe(settings, side, KvGrooveLayoutVariant::pitch18())
    {
    }
};
} // namespace KV::SignalProcessing
