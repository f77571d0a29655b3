#include "SignalProcessing/Layout/KvGrooveLayoutProgram.h"

#include "Components/ProjectData/Sides/KvSide.h"
#include "Infrastructure/Threading/KvParallelChunks.h"

#include <vector>

namespace KV::SignalProcessing
{
KvGrooveLayoutProgram KvGrooveLayoutProgram::fromSide(KV::Data::KvSide& side)
{
    KvGrooveLayoutProgram program;
    const int track_count = side.getTrackCount();
    program.tracks.reserve(static_cast<std::size_t>(track_count));
    // Audio that left memory is read back from the master files at once, a
    // file a core: one file's read keeps one core busy for half a second.
    // A master file refused names the track and the side whose groove it stopped.
    std::vector<int> out;
    for (int i = 0; i < track_count; ++i)
        if (!side.getTrackRefConst(i).isAudioInMemory())
            out.push_back(i);
    const KV::Data::KvMasterFileRead read{KV::Data::KvMasterFileRead::Purpose::Layout, side.getLabel()};
    KV::Threading::KvParallelChunks::run(static_cast<std::int64_t>(out.size()), 1,
                                         [&side, &out, &read](std::int64_t begin, std::int64_t end, bool) {
                                             for (auto k = begin; k < end; ++k)
                                                 static_cast<void>(side.getTrackRefConst(out[static_cast<std::size_t>(k)])
                                                                       .loadAudio(nullptr, &read));
                                         });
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
