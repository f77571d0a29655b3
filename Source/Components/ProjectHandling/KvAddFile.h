#pragma once

#include "Infrastructure/StateMachine/KvEventAddTracks.h"

class KvProjectFileHandler;

namespace KV::ProjectHandling
{
// Turns audio files into tracks of one side: one sample rate per project, a
// copy of each file in the working directory, and the file's cue markers as
// track boundaries after the user's answer. The user is asked with no lock
// held; each file's tracks are then placed under the thumbnail job lock and
// the project-data write lock, taken here, after checking the project again.
// A failed check ends the call with KvError after registering its record;
// files before it stay added, nothing of the refused file is (a side's track
// limit and the project's audio memory are checked before its copy is made).
class KvAddFile
{
public:
    explicit KvAddFile(KvProjectFileHandler& project_file_handler);

    void addFiles(KV::StateMachine::KvEventAddTracks::SharedPtr event);

private:
    KvProjectFileHandler& m_project_file_handler;
};
} // namespace KV::ProjectHandling
