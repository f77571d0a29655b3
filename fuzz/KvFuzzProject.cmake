# Given by scripts/fuzz as CMAKE_PROJECT_Kelvane_INCLUDE: adds the fuzz
# targets once the whole project is defined, without a change to the
# project's own CMake files. A deferred call may include a list file (not add
# a folder) and expands its arguments only when it runs, hence the path is
# written into the call now.
cmake_language(EVAL CODE "cmake_language(DEFER CALL include [[${CMAKE_CURRENT_LIST_DIR}/CMakeLists.txt]])")
