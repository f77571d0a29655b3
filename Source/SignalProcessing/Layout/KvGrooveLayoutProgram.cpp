#include "SignalProcessing/Layout/KvGrooveLayoutProgram.h"

#include "Components/ProjectData/Sides/KvSide.h"

namespace KV::SignalProcessing
{
KvGrooveLayoutProgram KvGrooveLayoutProgram::fromSide(KV::Data::KvSide& side)
{
    KvGrooveLayoutProgram program;
    const int track_count = side.getTrackCount();
    program.tracks.reserve(static_cast<std::size_t>(track_count));
    for (int i = 0; i < track_count; ++i)
    {
        const auto& track = side.getTrackRefConst(i);
        program.tracks.push_back({&track.getAudioBufferRefConst(), track.getSampleCount(),
                                  &track.getEffectsContainerRefConst()});
    }
    program.side_effects = &side.getEffectsContainerRef();
    program.audio_sample_count = side.getMetadataRef().m_audio_sample_count.get();
    program.label = side.getLabel();
    program.set_used_capacity = [&side](double capacity) { side.getMetadataRef().m_used_capacity = capacity; };
    return program;
}
} // namespace KV::SignalProcessing
