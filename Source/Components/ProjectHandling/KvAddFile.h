#pragma once

#include "Infrastructure/StateMachine/KvEventAddTracks.h"

class KvProjectFileHandler;

namespace KV::ProjectHandling
{
// Turns audio files into tracks of one side: one sample rate per project, a
// copy of each file in the working directory, and the file's cue markers as
// track boundaries after the user's answer. The caller holds the thumbnail
// job lock and then the project-data write lock. A failed check ends the
// call with KvError after registering its record; files before it stay added.
class KvAddFile
{
public:
    explicit KvAddFile(KvProjectFileHandler& project_file_handler);

    void addFiles(KV::StateMachine::KvEventAddTracks::SharedPtr event);

private:
    KvProjectFileHandler& m_project_file_handler;
};
} // namespace KV::ProjectHandling
