#pragma once

namespace Orlisk::Lib::Platform
{
// A write to a pipe or socket whose reader has gone fails with EPIPE where it
// is made, instead of ending the whole program by SIGPIPE (exit code 141).
// A handler that does nothing rather than SIG_IGN: a program started from
// here gets the default action back, as it expects; an ignored SIGPIPE
// would be handed on to it. A handler already installed is kept.
void failWritesToBrokenPipes();
} // namespace Orlisk::Lib::Platform
