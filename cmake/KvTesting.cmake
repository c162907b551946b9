# kv_add_test(NAME SOURCES a.cpp b.cpp LIBS x y [TEST_PREFIX p])
# One GoogleTest executable in build/tests, its cases registered with CTest one by one (their
# names after TEST_PREFIX, when given).
function(kv_add_test name)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY;TEST_PREFIX" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # GoogleTest's headers are most of what a test file compiles: parsed once per executable.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <cstdint> <string>
                            <string_view> <vector> <filesystem> <functional> <map>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${T_WORKING_DIRECTORY} TEST_PREFIX "${T_TEST_PREFIX}"
                       DISCOVERY_TIMEOUT 60 PROPERTIES ${T_PROPERTIES})
endfunction()
