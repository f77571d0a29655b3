#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"

namespace KV::UI
{
// The writing of an export that reads sides, on a pool worker: the message
// thread never reads a side's data file or a track's master file, and stays
// free while the files are written. The sides are written one after the
// other, each under the project-data read lock, pinned and brought back
// there first (its load told in the status bar). Before a side comes back,
// the memory budget sends other sides out when it needs their room, and once
// all are written it sends out what no longer fits: the export never holds
// more sides than the budget allows beside the one it writes. The lock is
// let go between sides for that; the sides written are the ones the export
// began with, found by their ids.
class KvExportRun
{
public:
    using Access = KV::ProjectHandling::KvProjectDataAccess;

    struct Steps
    {
        // Under the read lock before any side: checks and what comes before
        // the sides. A text refuses the export (shown to the user); empty
        // goes on.
        std::function<juce::String(const Access&)> begin;
        // Under the read lock, the side in memory; `index` is its place
        // among the sides the export began with.
        std::function<void(const Access&, const KV::Data::KvSide&, int index)> side;
        // Message thread, after every side was written.
        std::function<void()> finished;
        // Message thread, last, however the run ended: finished, refused
        // (the text shown), failed (the error registered), or a side whose
        // data file was lost (the user told which).
        std::function<void()> ended;
    };

    // Queues the run; `parent` (held safely) owns the messages shown. False
    // when the pool refused it: nothing ran, and `ended` is called at once.
    static bool start(Steps steps, juce::Component* parent);

    // Called on the worker with the read lock held, just before a side is
    // written, with its index: tests look at the sides' memory there, or
    // hold the run.
    static void setSideHookForTesting(std::function<void(const Access&, int index)> hook);
};
} // namespace KV::UI
