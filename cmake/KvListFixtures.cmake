# Run after a test program is linked: asks it for its tests and writes one
# CTest test per fixture (GoogleTest test suite). Each fixture runs in one
# process: a sanitizer program spends one to two seconds starting and checking
# for leaks at exit, which per test would cost more than most tests themselves.
# Variables: PROGRAM, OUTPUT, SUITE, TIMEOUT, WORKING_DIRECTORY, RESOURCE_LOCK,
# FIXTURES_REQUIRED, TEST_DATA and TEST_REGEX (the last four may be empty).
# With TEST_REGEX a fixture runs only its tests whose names match, and a
# fixture without such a test is left out.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(lock "")
if(RESOURCE_LOCK)
  set(lock " RESOURCE_LOCK ${RESOURCE_LOCK}")
endif()
if(FIXTURES_REQUIRED)
  string(APPEND lock " FIXTURES_REQUIRED ${FIXTURES_REQUIRED}")
endif()
if(TEST_DATA)
  string(APPEND lock " ENVIRONMENT [==[KV_SELFTEST_DATA=${TEST_DATA}]==]")
endif()
set(script "")
set(fixtures "")
foreach(line IN LISTS lines)
  # Fixture lines start in column one and end with "."; a typed or
  # parameterised fixture carries a "# TypeParam = …" comment after it.
  # Test lines follow, indented.
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(fixture "${CMAKE_MATCH_1}")
    if(fixture MATCHES "^DISABLED_|/DISABLED_")
      set(fixture "")
      continue()
    endif()
    set(filter_${fixture} "")
    if(NOT TEST_REGEX)
      list(APPEND fixtures "${fixture}")
      set(filter_${fixture} "${fixture}.*")
    endif()
  elseif(TEST_REGEX AND fixture AND line MATCHES "^  ([^ #]+)")
    set(test "${CMAKE_MATCH_1}")
    if(test MATCHES "${TEST_REGEX}")
      if(filter_${fixture} STREQUAL "")
        list(APPEND fixtures "${fixture}")
        set(filter_${fixture} "${fixture}.${test}")
      else()
        string(APPEND filter_${fixture} ":${fixture}.${test}")
      endif()
    endif()
  endif()
endforeach()
foreach(fixture IN LISTS fixtures)
  set(name "${SUITE}:${fixture}")
  string(APPEND script
    "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter_${fixture}}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${TIMEOUT} LABELS ${SUITE}"
    " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]${lock})\n")
endforeach()
if(script STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no tests")
endif()
file(WRITE "${OUTPUT}" "${script}")
