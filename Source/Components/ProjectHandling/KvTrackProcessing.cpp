/*
 * Carries out the changes to sides and tracks that events ask for: adding files or a side,
 * removing sides or tracks, and moving tracks. The finished flag travels through each handler so
 * that it posts a single end event, DidFinish from the normal path or DidCancel from the catch
 * branch. Changes to sides hold the thumbnail job lock and then the project's write lock. After
 * removals and moves, emptied sides are dropped first and the current side index is clamped last,
 * against the final number of sides.
 */
#include "Components/ProjectHandling/KvTrackProcessing.h"

#include "Components/AudioThumbnail/KvAudioThumbnail.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/KvAddFile.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Logging/KvLog.h"

#include <vector>

namespace KV::ProjectHandling
{
using KV::StateMachine::KvEvent;
using KV::StateMachine::KvPoster;
using KV::StateMachine::KvSideTrackIndex;
using KV::Waveform::KvAudioThumbnail;
using EventId = StateMachineClient::EventId;

namespace
{
// The side index is tested before the side is fetched, so a position outside the project is never
// used for access. In a side with 3 tracks, the track indexes 0 to 2 pass and 3 does not.
bool isTrack(const KV::Data::KvProjectData& project, const KvSideTrackIndex& position)
{
    return position.side_index >= 0 && position.side_index < project.getNumSides() && position.track_index >= 0
           && position.track_index < project.getSideRefConst(position.side_index).getTrackCount();
}

void logSkipped(const char* action, const KvSideTrackIndex& position)
{
    KV_LOG(Warning, ProjectHandling,
           action << ": no track at Side/Track:" << position.side_index << "/" << position.track_index);
}
} // namespace

KvTrackProcessing::KvTrackProcessing(KvProjectFileHandler& project_file_handler)
    : m_project_file_handler(project_file_handler)
{
}

// The wrapper posts nothing when the body returns normally, so every body must call postFinished
// on each of its paths; otherwise the processing state would not be ended from here.
void KvTrackProcessing::run(const KvSourceLocationInfo& location, const std::function<void(bool& finished)>& body)
{
    bool finished = false;
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        location, [&body, &finished] { body(finished); },
        [&finished](KV::ErrorHandling::CatchData&)
        {
            // The body had already ended processing before it raised, and a cancel after that
            // would be a second end event.
            if (finished)
                return;
            finished = true;
            KvPoster::postEventAsync<KvEvent<EventId::TracksProcessingDidCancel>>();
        },
        KV::ErrorHandling::FinallyInvocationData());
}

// The body runs with both locks held, including its call to postFinished. They are released in
// reverse order when it returns, the project lock before the job lock.
void KvTrackProcessing::runLocked(const KvSourceLocationInfo& location,
                                  const std::function<void(const KvProjectDataAccess& access, bool& finished)>& body)
{
    run(location,
        [&location, &body](bool& finished)
        {
            // S1 before S2: no thumbnail job reads the tracks while they change.
            const auto job_lock = KvAudioThumbnail::holdBackJobs(location);
            KvProjectDataLock lock(LockFlags::AccessWrite, location);
            body(lock.getAccess(), finished);
        });
}

// The flag is set before the post, so a later call or the catch branch finds processing ended and
// posts nothing more.
void KvTrackProcessing::postFinished(bool& finished)
{
    if (finished)
        return;
    finished = true;
    KvPoster::postEventAsync<KvEvent<EventId::TracksProcessingDidFinish>>();
}

void KvTrackProcessing::handleEventAddFiles(KV::StateMachine::KvEventAddTracks::SharedPtr event)
{
    // Has its own wrapper call instead of using run because its cancel event is posted
    // synchronously, where run posts it asynchronously.
    bool finished = false;
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION,
        [this, &event, &finished]
        {
            // Takes the locks itself: it asks the user with none held.
            KvAddFile(m_project_file_handler).addFiles(event);
            {
                // The thumbnail job lock first, as every side-changing action takes it.
                const auto job_lock = KvAudioThumbnail::holdBackJobs(KV_SOURCE_LOCATION);
                KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
                // Written under the write lock once the files have been added, so the project file
                // is made from a project that nobody else is changing.
                m_project_file_handler.writeProjectFile(lock.getAccess());
            }
            // The folder of the first file becomes the working directory; an event without files
            // leaves it as it was.
            const juce::File first = event->getFiles().isEmpty() ? juce::File() : event->getFiles().getFirst();
            if (first != juce::File())
                first.getParentDirectory().setAsCurrentWorkingDirectory();
            postFinished(finished);
        },
        [&finished](KV::ErrorHandling::CatchData&)
        {
            if (finished)
                return;
            finished = true;
            // Sent at once: the machine queues it behind the running transition.
            KvPoster::postEventSync<KvEvent<EventId::TracksProcessingDidCancel>>();
        },
        KV::ErrorHandling::FinallyInvocationData());
}

void KvTrackProcessing::handleEventAddSide(KV::StateMachine::KvEvent<EventId::AddSide>::SharedPtr)
{
    run(KV_SOURCE_LOCATION,
        [](bool& finished)
        {
            const auto job_lock = KvAudioThumbnail::holdBackJobs(KV_SOURCE_LOCATION);
            {
                KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
                lock.getAccess().getProjectData().addSide();
            }
            // The project lock is already released here, while the thumbnail jobs are still held
            // back.
            postFinished(finished);
        });
}

void KvTrackProcessing::handleEventRemoveSides(KV::StateMachine::KvEventRemoveSides::SharedPtr event)
{
    runLocked(KV_SOURCE_LOCATION,
              [&event](const KvProjectDataAccess& access, bool& finished)
              {
                  auto& project = access.getProjectData();
                  // Each index is checked against the sides that are left at that moment. With
                  // three sides and the indexes 2, 1, 0, the first two sides named are removed; by
                  // then side 0 is the only one, so it stays and loses its tracks.
                  for (const int index : event->getSideIndexes())
                  {
                      if (index < 0 || index >= project.getNumSides())
                          continue;
                      auto& side = project.getSideRef(index);
                      if (project.getNumSides() == 1)
                      {
                          // The only side stays, with its label and effects; its tracks go.
                          postFinished(finished);
                          // The end is posted before this removal, so an exception from here on
                          // does not lead to a cancel. The return below ignores any indexes that
                          // remain, as no further side can go.
                          if (side.getTrackCount() > 0)
                              side.removeAllTracks();
                          clampCurrentSideIndex(access);
                          return;
                      }
                      if (side.getTrackCount() > 0)
                          side.removeAllTracks();
                      project.removeSide(index);
                  }
                  // Done before the clamp, because resetting the sides can change their number.
                  if (project.isEmpty())
                      project.resetSides();
                  clampCurrentSideIndex(access);
                  postFinished(finished);
              });
}

void KvTrackProcessing::handleEventMoveTracks(KV::StateMachine::KvEventMoveTracks::SharedPtr event)
{
    runLocked(KV_SOURCE_LOCATION,
              [&event](const KvProjectDataAccess& access, bool& finished)
              {
                  auto& project = access.getProjectData();
                  const KvSideTrackIndex target = event->getTarget();

                  // Positions that name no track are logged and left out, so one stale entry does
                  // not stop the others from moving.
                  juce::Array<KvSideTrackIndex> positions;
                  for (const auto& position : event->getTracks())
                  {
                      if (isTrack(project, position))
                          positions.add(position);
                      else
                          logSkipped("handleEventMoveTracks", position);
                  }
                  // Only the lower bound of the target's track index is checked here; a value
                  // beyond the last track is passed on to the move.
                  const bool target_exists =
                      target.side_index >= 0 && target.side_index < project.getNumSides() && target.track_index >= 0;
                  if (!target_exists)
                      KV_LOG(Warning, ProjectHandling,
                             "handleEventMoveTracks: no side " << target.side_index << " to move to; nothing moved.");

                  // Collects the sides the tracks come from. A set names each side once however
                  // many of its tracks move, and keeps them sorted for removeEmptiedSides.
                  std::set<int> touched;
                  if (target_exists && !positions.isEmpty())
                  {
                      for (const auto& position : positions)
                      {
                          touched.insert(position.side_index);
                          KV_LOG(Debug, General,
                                 "handleEventMoveTracks. Side/Track:"
                                     << position.side_index << "/" << position.track_index << " -> "
                                     << target.side_index << "/" << target.track_index);
                      }
                      const auto& first = positions.getReference(0);
                      // Several positions are handed over together because they all refer to the
                      // project as it is before the move. Moved one at a time, the first track
                      // taken out would shift the ones behind it.
                      if (positions.size() == 1)
                          project.moveTrack(first.side_index, first.track_index, target.side_index, target.track_index);
                      else
                          project.moveTracksToSide(positions, target);
                  }
                  removeEmptiedSides(project, touched);
                  clampCurrentSideIndex(access);
                  // Reached even when nothing could be moved: a missing target or an empty list
                  // ends as finished, not as cancelled.
                  postFinished(finished);
              });
}

void KvTrackProcessing::handleEventRemoveTracks(KV::StateMachine::KvEventRemoveTracks::SharedPtr event)
{
    runLocked(KV_SOURCE_LOCATION,
              [&event](const KvProjectDataAccess& access, bool& finished)
              {
                  auto& project = access.getProjectData();
                  std::set<int> touched;
                  // Each position is checked against the tracks still there when its turn comes.
                  // Sides are not removed inside this loop, so the side indexes in the event keep
                  // their meaning until it ends.
                  for (const auto& position : event->getTracks())
                  {
                      if (!isTrack(project, position))
                      {
                          logSkipped("handleEventRemoveTracks", position);
                          continue;
                      }
                      project.getSideRef(position.side_index).removeTrack(position.track_index, true);
                      touched.insert(position.side_index);
                      KV_LOG(Debug, General,
                             "handleEventRemoveTracks. Side/Track:" << position.side_index << "/"
                                                                    << position.track_index);
                  }
                  // Only sides that lost a track here are looked at; a side that was already empty
                  // and is not named stays.
                  removeEmptiedSides(project, touched);
                  // Removing the last tracks can leave the project empty, and its sides are then
                  // set up anew before the index is clamped.
                  if (project.isEmpty())
                      project.resetSides();
                  clampCurrentSideIndex(access);
                  postFinished(finished);
              });
}

// With sides 0 to 3 and touched sides 0 and 2 both empty, 2 goes first and then 0. Going upwards,
// removing 0 would turn the old side 3 into side 2, and the wrong one would be tested.
void KvTrackProcessing::removeEmptiedSides(KV::Data::KvProjectData& project, const std::set<int>& touched_sides)
{
    // From the highest index down, so no removal shifts a side still to be looked at.
    for (auto it = touched_sides.rbegin(); it != touched_sides.rend(); ++it)
        if (*it < project.getNumSides() && project.getSideRefConst(*it).getTrackCount() == 0)
            project.removeSide(*it);
}

// Must run after the last change to the number of sides and needs write access from the caller.
// With 2 sides left, a current index of 3 becomes 1; without sides it becomes 0. An index still in
// range is not touched.
void KvTrackProcessing::clampCurrentSideIndex(const KvProjectDataAccess& access)
{
    const int sides = access.getProjectDataConst().getNumSides();
    if (access.getCurrentSideIndex() >= sides)
        access.setCurrentSideIndex(sides > 0 ? sides - 1 : 0);
}
} // namespace KV::ProjectHandling
