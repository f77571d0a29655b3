#pragma once

#include <JuceHeader.h>

#include <functional>
#include <vector>

#include "Components/ProjectData/Sides/KvSideGrooveStore.h"
#include "Components/ProjectData/Tracks/KvMasterFileRead.h"

namespace KV::Data
{
class KvSide;
}

namespace KV::ProjectHandling
{
class KvProjectDataAccess;

// The steps every action that brings a side back takes with the memory
// budget (a side switch, an export), off the message thread.
class KvSideMemorySteps
{
public:
    // Sends out the sides `choose` names under the read lock (it is asked
    // there in any case): their data files are written there, while the views
    // still read, and then, with the thumbnail jobs held back, the write lock
    // only frees them. Nothing leaves without a working folder. Returns the
    // sides sent out.
    static std::vector<int> sendSidesOut(const std::function<std::vector<int>(const KvProjectDataAccess&)>& choose);

    // Brings the side back under the caller's read lock, the status bar
    // telling which side loads and how far it got ("Ready" at the end); stops
    // when `stop_asked` says so or the application quits. `before_reading`
    // (if any) is called once the status says the side loads. A track's
    // master file refused raises, naming the track and the side, with what
    // `purpose` says did not happen.
    static KV::Data::KvSideGrooveStore::LoadResult bringBackShowingProgress(const KV::Data::KvSide& side,
                                                                          KV::Data::KvMasterFileRead::Purpose purpose,
                                                                          const std::function<bool()>& stop_asked,
                                                                          const std::function<void()>& before_reading = {});

    // The status bar's text, with its progress bar at `percent` (0 to 100;
    // outside: none).
    static void postStatus(const juce::String& text, double percent);
};
} // namespace KV::ProjectHandling
