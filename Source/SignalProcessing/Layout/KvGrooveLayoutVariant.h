#pragma once

#include "Components/ProjectData/ProjectSettings/KvLatheModel.h"

namespace KV::SignalProcessing
{
// Where the lathe layouts differ; everything else they share.
struct KvGrooveLayoutVariant
{
    enum class LeadIn
    {
        // From the lead-in start to the lead-in end diameter at the lead-in pitch.
        FromDiameters,
        // A set number of revolutions at the lead-in pitch.
        FromRevolutions
    };

    // Name of the layout class, for the source location of its errors.
    const char* class_name = "";
    LeadIn lead_in = LeadIn::FromDiameters;
    // The pitch control weighs the next turn by the lateral and vertical offsets.
    bool weighted_land_prediction = false;
    // The debug settings may bypass the audio processing and replace the
    // groove by a test fragment.
    bool reads_debug_settings = false;

    static constexpr KvGrooveLayoutVariant vms80()
    {
        return {"KV::SignalProcessing::KvGrooveLayoutVMS80", LeadIn::FromDiameters, true, false};
    }
    static constexpr KvGrooveLayoutVariant pitch18()
    {
        return {"KV::SignalProcessing::KvGrooveLayoutPitch18", LeadIn::FromRevolutions, false, false};
    }
    static constexpr KvGrooveLayoutVariant vantrel()
    {
        return {"KV::SignalProcessing::KvGrooveLayoutVantrel", LeadIn::FromDiameters, false, true};
    }
    // The variant of the layout the groove run chooses for the lathe.
    static constexpr KvGrooveLayoutVariant forLathe(KV::Data::KvLatheModel model)
    {
        if (model == KV::Data::KvLatheModel::VMS80)
            return vms80();
        if (model == KV::Data::KvLatheModel::VMS70)
            return pitch18();
        return vantrel();
    }
};
} // namespace KV::SignalProcessing
