# Lays out a fresh installed tree for the end-to-end test:
#   cmake -DBUILD_DIR=<build tree> -DPREFIX=<folder inside it> -P install_tree.cmake
if(NOT BUILD_DIR OR NOT PREFIX)
  message(FATAL_ERROR "BUILD_DIR and PREFIX are required")
endif()
cmake_path(IS_PREFIX BUILD_DIR "${PREFIX}" NORMALIZE inside)
if(NOT inside OR PREFIX STREQUAL BUILD_DIR)
  message(FATAL_ERROR "refusing to replace ${PREFIX}: not a folder inside ${BUILD_DIR}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed: ${result}")
endif()
