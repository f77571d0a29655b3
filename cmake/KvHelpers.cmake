# Warnings every Kelvane target compiles with.
add_library(kv_warnings INTERFACE)
target_compile_options(kv_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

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
endfunction()

# kv_add_test_suite(<name> DIRS <folder under Tests>... [EXCLUDE <folder under Tests>...] LINKS <layer>... [CONCURRENCY])
# One GoogleTest executable; each test becomes a CTest test with a hard
# time-out and the suite's name as label. CONCURRENCY suites are also built
# and run under ThreadSanitizer (the ThreadSanitizer build holds only those).
function(kv_add_test_suite name)
  cmake_parse_arguments(ARG "CONCURRENCY" "TIMEOUT" "DIRS;EXCLUDE;LINKS" ${ARGN})
  if(KV_CONCURRENCY_SUITES_ONLY AND NOT ARG_CONCURRENCY)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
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
  target_link_libraries(${target} PRIVATE kv_test_support ${ARG_LINKS} kv_warnings)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${name})
endfunction()
