#pragma once

#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvEventMoveTracks.h"
#include "Infrastructure/StateMachine/KvEventRemoveSides.h"
#include "Infrastructure/StateMachine/KvEventRemoveTracks.h"
#include "Utilities/KvSourceLocationInfo.h"

#include <functional>
#include <set>

class KvProjectFileHandler;

namespace KV::Data
{
class KvProjectData;
}

namespace KV::ProjectHandling
{
class KvProjectDataAccess;

// Adds audio files as tracks, adds and removes sides, moves and removes
// tracks, on the state-machine thread inside the TracksProcessing
// transitions. Each ends the processing state exactly once: with
// TracksProcessingDidFinish, or TracksProcessingDidCancel when it failed.
// Positions that name no side or track are passed over.
class KvTrackProcessing
{
public:
    explicit KvTrackProcessing(KvProjectFileHandler& project_file_handler);

    KvTrackProcessing(const KvTrackProcessing&) = delete;
    KvTrackProcessing& operator=(const KvTrackProcessing&) = delete;

    void handleEventAddFiles(KV::StateMachine::KvEventAddTracks::SharedPtr event);
    void handleEventAddSide(KV::StateMachine::KvEvent<StateMachineClient::EventId::AddSide>::SharedPtr event);
    void handleEventRemoveSides(KV::StateMachine::KvEventRemoveSides::SharedPtr event);
    void handleEventMoveTracks(KV::StateMachine::KvEventMoveTracks::SharedPtr event);
    void handleEventRemoveTracks(KV::StateMachine::KvEventRemoveTracks::SharedPtr event);

private:
    // Ends the processing state once: the body reports when it posted the end;
    // a body that throws is reported as an error and ends it cancelled.
    void run(const KvSourceLocationInfo& location, const std::function<void(bool& finished)>& body);

    // The same with the thumbnail jobs held back and the project data locked for writing.
    void runLocked(const KvSourceLocationInfo& location,
                   const std::function<void(const KvProjectDataAccess& access, bool& finished)>& body);

    static void removeEmptiedSides(KV::Data::KvProjectData& project, const std::set<int>& touched_sides);
    static void clampCurrentSideIndex(const KvProjectDataAccess& access);
    static void postFinished(bool& finished);

    KvProjectFileHandler& m_project_file_handler;
};
} // namespace KV::ProjectHandling
