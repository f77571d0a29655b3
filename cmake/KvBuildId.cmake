# Writes the source that gives the program its version and build id: the
# commit the source tree stands at, or "unknown" when the tree is not the top
# of a git repository of its own (an unpacked archive, even one inside some
# other repository). Runs at every build; the file is rewritten only when its
# text changes, so a new commit compiles this one source again and relinks.
#   cmake -DSOURCE_DIR=<tree> -DVERSION=<version> -DOUTPUT=<file> [-DGIT=<git>] -P KvBuildId.cmake
cmake_minimum_required(VERSION 3.25)
set(commit unknown)
if(GIT)
  execute_process(COMMAND "${GIT}" rev-parse --show-toplevel
    WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE failed
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" tree)
    if(top STREQUAL tree)
      execute_process(COMMAND "${GIT}" rev-parse --verify --short=9 HEAD
        WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE failed
        OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(NOT failed AND head MATCHES "^[0-9a-f]+$")
        set(commit "${head}")
      endif()
    endif()
  endif()
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" @ONLY CONTENT [=[
// Written by cmake/KvBuildId.cmake at every build.
#include "Infrastructure/Common/KvApplicationVersionInfo.h"

namespace KV::Util
{
const char* const KvApplicationVersionInfo::VersionText = "@VERSION@";
const char* const KvApplicationVersionInfo::VersionHash = "@commit@";
} // namespace KV::Util
]=])
