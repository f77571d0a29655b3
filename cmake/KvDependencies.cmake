# Every dependency comes from Debian packages installed by scripts/setup.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(Boost 1.81 REQUIRED COMPONENTS program_options thread system)
find_package(fmt REQUIRED)
find_package(units CONFIG QUIET)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswresample)
# Checksums of the data Kelvane writes to its working folder and reads back.
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)

find_path(CEREAL_INCLUDE_DIR cereal/cereal.hpp REQUIRED)
find_path(UNITS_INCLUDE_DIR units.h REQUIRED)
find_file(EASYLOGGING_SOURCE easylogging++.cc PATHS /usr/include REQUIRED)

# easylogging++ is compiled once, thread safe, and never opens its default log file.
add_library(kv_easylogging STATIC ${EASYLOGGING_SOURCE} ${CMAKE_CURRENT_LIST_DIR}/easylogging_storage.cpp)
target_compile_definitions(kv_easylogging PUBLIC
  ELPP_THREAD_SAFE ELPP_NO_DEFAULT_LOG_FILE)
target_include_directories(kv_easylogging SYSTEM PUBLIC /usr/include)
target_compile_options(kv_easylogging PRIVATE -w)
target_link_libraries(kv_easylogging PUBLIC Threads::Threads)

add_library(kv_thirdparty INTERFACE)
target_include_directories(kv_thirdparty SYSTEM INTERFACE ${CEREAL_INCLUDE_DIR} ${UNITS_INCLUDE_DIR})
target_link_libraries(kv_thirdparty INTERFACE
  kv_easylogging Boost::program_options Boost::thread Boost::system fmt::fmt
  Threads::Threads)
# The units library defines some forty categories of units; every source that
# includes it paid for all of them. Only the categories the code uses are
# defined, the same in every target.
target_compile_definitions(kv_thirdparty INTERFACE
  DISABLE_PREDEFINED_UNITS
  ENABLE_PREDEFINED_LENGTH_UNITS ENABLE_PREDEFINED_TIME_UNITS ENABLE_PREDEFINED_ANGLE_UNITS
  ENABLE_PREDEFINED_FREQUENCY_UNITS ENABLE_PREDEFINED_VELOCITY_UNITS)
