/*
 * Counts what each side holds and checks such counts against the project's limits. Callers take
 * the loads from measure, change them to the state they plan and pass them to verify, which
 * touches no side and only returns or throws.
 */
#include "Components/ProjectData/KvProjectCapacity.h"

#include <string>

#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Tracks/KvAudioLoadLimit.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"

namespace KV::Data
{
KvProjectCapacity::Loads KvProjectCapacity::measure(const std::vector<KvSide>& sides)
{
    Loads loads;
    loads.reserve(sides.size());
    for (const auto& side : sides)
    {
        SideLoad load{side.getTrackCount(), 0};
        for (const auto& track : side.getTracksRefConst())
            load.frames += track.getSampleCount();
        loads.push_back(load);
    }
    return loads;
}

void KvProjectCapacity::verify(const Loads& sides)
{
    using namespace KV::ErrorHandling;
    // Runs on across the sides and is not reset, as the audio limit applies to the project: sides
    // of 10 and 20 frames are checked as 10, then 30.
    std::int64_t frames = 0;
    for (std::size_t side_index = 0; side_index < sides.size(); ++side_index)
    {
        const SideLoad& side = sides[side_index];
        // A side with exactly the maximum number of tracks still fits.
        if (side.tracks > KvSide::max_track_count)
        {
            KvConditionVerifier<ErrorCode::Project::TrackLimitExceeded> verifier(
                std::to_string(side_index + 1), std::to_string(side.tracks), std::to_string(KvSide::max_track_count));
            verifier.verify(KV_SOURCE_LOCATION, false);
            verifier.throwError();
            // The error handler is not running: the refusal still ends with the record.
            throw KvError(std::string(), verifier.getErrorData());
        }
        frames += side.frames;
        KvAudioLoadLimit::verify(side_index, frames);
    }
}
} // namespace KV::Data
