# Warnings every Kelvane target compiles with.
add_library(kv_warnings INTERFACE)
target_compile_options(kv_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
# g++ takes every source of a unity batch for a header and then reports each
# class derived from a type in that source's anonymous namespace; the types
# stay local to the batch all the same. Built one by one, the check still runs.
if(KV_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(kv_warnings INTERFACE -Wno-subobject-linkage)
endif()

# _kv_includes_juce(<out> <file>)
# Whether <file> includes JUCE's module headers, directly or through the
# project's own headers. Results are remembered for the whole configure run.
function(_kv_includes_juce out file)
  get_property(known GLOBAL PROPERTY "kv_juce_user:${file}" SET)
  if(known)
    get_property(result GLOBAL PROPERTY "kv_juce_user:${file}")
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  # Provisional answer, so that headers including each other end.
  set_property(GLOBAL PROPERTY "kv_juce_user:${file}" OFF)
  set(result OFF)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  get_filename_component(here "${file}" DIRECTORY)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    if(name MATCHES "^(JuceHeader\\.h|juce_[a-z_]+/juce_[a-z_]+\\.h)$")
      set(result ON)
      break()
    endif()
    foreach(root IN ITEMS "${here}" "${CMAKE_SOURCE_DIR}/Libraries" "${CMAKE_SOURCE_DIR}/Source"
                          "${CMAKE_SOURCE_DIR}/Tests" "${CMAKE_SOURCE_DIR}")
      if(EXISTS "${root}/${name}" AND NOT IS_DIRECTORY "${root}/${name}")
        get_filename_component(included "${root}/${name}" REALPATH)
        _kv_includes_juce(nested "${included}")
        if(nested)
          set(result ON)
        endif()
        break()
      endif()
    endforeach()
    if(result)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY "kv_juce_user:${file}" ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# kv_use_precompiled_headers(<target> layers|tests|programs)
# Compiles the target's sources that include JUCE with the shared precompiled
# header of JUCE's module headers and the standard library (GoogleTest too for
# tests; "programs" are the other executables: benchmarks, fuzz targets).
# With GCC a precompiled header this size costs a source that does not
# use JUCE several times its own compile time, so those compile without it.
# The header is compiled once per build tree by a host target for each kind:
# GCC takes a precompiled header only with the same code-generation flags,
# and layers are position-independent library code (-fPIC) while test
# programs are position-independent executables (-fPIE).
function(kv_use_precompiled_headers target kind)
  if(NOT KV_PRECOMPILED_HEADERS)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(users "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
    endif()
    get_filename_component(real "${source}" REALPATH)
    _kv_includes_juce(uses_juce "${real}")
    # A unity source holds several sources: if one of them uses JUCE, the
    # header pays for itself.
    if(uses_juce OR KV_UNITY_BUILD)
      list(APPEND users "${source}")
    else()
      set_source_files_properties("${source}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  if(NOT users)
    return()
  endif()
  set(host kv_pch_${kind})
  if(NOT TARGET ${host})
    add_library(${host} OBJECT "${CMAKE_SOURCE_DIR}/cmake/pch/KvPrecompiledHost.cpp")
    target_link_libraries(${host} PRIVATE kv_juce kv_thirdparty kv_warnings)
    if(kind STREQUAL "tests" OR kind STREQUAL "programs")
      set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${host} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    endif()
    if(kind STREQUAL "tests")
      target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock)
      target_precompile_headers(${host} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch/KvPrecompiledTests.h")
    else()
      target_precompile_headers(${host} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch/KvPrecompiledLayers.h")
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# kv_use_unity_build(<target>)
# Compiles the target's sources in batches: the project headers, the
# libraries' templates and the sanitizers' instrumentation of every inline
# function are then compiled once per batch instead of once per source.
function(kv_use_unity_build target)
  if(KV_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KV_UNITY_BUILD_BATCH_SIZE})
  endif()
endfunction()

# kv_add_layer(<name> DIRS <folder>... [EXCLUDE <folder>...] [LINKS <target>...])
# A static library of every .cpp below the given folders (relative to the
# source root). New files are picked up on the next build.
function(kv_add_layer name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;LINKS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.h")
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/")
  endforeach()
  add_library(${name} STATIC ${sources} "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  target_include_directories(${name} PUBLIC
    "${CMAKE_SOURCE_DIR}/Libraries" "${CMAKE_SOURCE_DIR}/Source")
  target_link_libraries(${name} PUBLIC kv_juce kv_thirdparty PRIVATE kv_warnings ${ARG_LINKS})
  foreach(link IN LISTS ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${link})
  endforeach()
  kv_use_precompiled_headers(${name} layers)
  kv_use_unity_build(${name})
  # The ThreadSanitizer tree builds a layer only when a concurrency suite needs it.
  if(KV_CONCURRENCY_SUITES_ONLY)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# kv_add_test_suite(<name> DIRS <folder under Tests>... [EXCLUDE <folder under Tests>...] LINKS <layer>... [CONCURRENCY]
#                   [THREAD_TESTS <regex>] [RESOURCE_LOCK <name>])
# One GoogleTest executable; each fixture becomes a CTest test with a hard
# time-out and the suite's name as label. CONCURRENCY suites are also built
# and run under ThreadSanitizer (the ThreadSanitizer build holds only those).
# THREAD_TESTS: of a suite that is not CONCURRENCY, the tests whose names
# match also run under ThreadSanitizer.
# Fixtures sharing a RESOURCE_LOCK never run at the same time. TEST_DATA names
# the folder of the generated self-test data: the fixtures run after the
# generator and find it in KV_SELFTEST_DATA.
function(kv_add_test_suite name)
  cmake_parse_arguments(ARG "CONCURRENCY" "TIMEOUT;RESOURCE_LOCK;TEST_DATA;THREAD_TESTS" "DIRS;EXCLUDE;LINKS" ${ARGN})
  set(test_regex "")
  if(KV_CONCURRENCY_SUITES_ONLY AND NOT ARG_CONCURRENCY)
    if(NOT ARG_THREAD_TESTS)
      return()
    endif()
    set(test_regex "${ARG_THREAD_TESTS}")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${CMAKE_SOURCE_DIR}/Tests/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/Tests/${dir}/*.h")
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/Tests/${dir}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  set(target kv_tests_${name})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE kv_test_main ${ARG_LINKS} kv_warnings)
  kv_use_precompiled_headers(${target} tests)
  kv_use_unity_build(${target})
  # The fixture list is written when the program is linked and read by CTest.
  # Fixtures that took more than 20 s on two cores run in parts.
  set(fixtures "${CMAKE_CURRENT_BINARY_DIR}/${target}_fixtures.cmake")
  set(costs "${CMAKE_SOURCE_DIR}/Tests/Schedule/asan-costs.txt")
  if(KV_SANITIZE STREQUAL "thread")
    set(costs "${CMAKE_SOURCE_DIR}/Tests/Schedule/tsan-costs.txt")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:${target}>" "-DOUTPUT=${fixtures}"
            "-DSUITE=${name}" "-DTIMEOUT=${ARG_TIMEOUT}" "-DWORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}"
            "-DRESOURCE_LOCK=${ARG_RESOURCE_LOCK}" "-DTEST_REGEX=${test_regex}"
            "-DCOSTS=${costs}" "-DPART_SECONDS=20"
            "-DFIXTURES_REQUIRED=$<$<BOOL:${ARG_TEST_DATA}>:kv_testdata>" "-DTEST_DATA=${ARG_TEST_DATA}"
            -P "${CMAKE_SOURCE_DIR}/cmake/KvListFixtures.cmake"
    VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS [==[${fixtures}]==])\n"
    "  include([==[${fixtures}]==])\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
