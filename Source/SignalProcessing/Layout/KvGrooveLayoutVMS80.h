#pragma once

#include "SignalProcessing/Layout/KvGrooveLayoutLathe.h"

namespace KV::SignalProcessing
{
// Lays out a side for the VMS80 lathe with its own pitch computer: the lead-in
// runs between the two lead-in diameters, and the pitch control weighs the next
// turn by the lateral and vertical offsets.
class KvGrooveLayoutVMS80 : public KvGrooveLayoutLathe
{
public:
    KvGrooveLayoutVMS80(const KV::Data::KvProjectSettings& settings, KV::Data::KvSide& side)
        : KvGrooveLayoutLathe(settings, side, KvGrooveLayoutVariant::vms80())
    {
    }
};
} // namespace KV::SignalProcessing
