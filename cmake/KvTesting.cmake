option(KV_UNITY_TESTS "Compile each test executable's files in batches" ON)

# What a case of each kind costs, as a hint for CTest's order: the costliest start first, so
# that a long case never runs alone at the end. CTest replaces the hints with the times it
# measures once it has run the cases.
set(KV_TEST_COST_unit 1)
set(KV_TEST_COST_e2e 20)
set(KV_TEST_COST_campaign 100)

# kv_add_test(NAME SOURCES a.cpp b.cpp LIBS x y [TEST_PREFIX p] [LABEL unit|e2e|campaign])
# One GoogleTest executable in build/tests, its cases registered with CTest one by one (their
# names after TEST_PREFIX, when given), each with the executable's label (`ctest -L unit` is
# the edit-compile-test loop: no program started, no station made on disk beyond a temporary
# folder) and its cost hint.
function(kv_add_test name)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY;TEST_PREFIX;LABEL" "SOURCES;LIBS;PROPERTIES"
                        ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT DEFINED KV_TEST_COST_${T_LABEL})
    message(FATAL_ERROR "kv_add_test(${name}): no label ${T_LABEL} (unit, e2e or campaign)")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # GoogleTest's headers are most of what a test file compiles: parsed once per executable.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <cstdint> <string>
                            <string_view> <vector> <filesystem> <functional> <map>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Test files instantiate the same GoogleTest and standard templates over and over: compiled in
  # batches, each instantiation is made once per batch (a test build about four times faster).
  # A test file keeps its helpers in `namespace KV_UNITY_ID { }`: a namespace of its own in a
  # batch, so that two files' helpers of one name do not meet, and the anonymous one otherwise.
  # A test file's own code runs little (the code under test comes optimised from its library):
  # not worth the optimiser's time, nor its false alarms over a batch's merged initialisers.
  target_compile_options(${name} PRIVATE -O0)
  if(KV_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16
                                             UNITY_BUILD_UNIQUE_ID KV_UNITY_ID)
  else()
    target_compile_definitions(${name} PRIVATE KV_UNITY_ID=)
  endif()
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  endif()
  # A cross build lists its cases under the emulator (Wine) when ctest runs, with the test
  # preset's environment (its Wine prefix), not at build time.
  set(mode)
  if(CMAKE_CROSSCOMPILING)
    set(mode DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${T_WORKING_DIRECTORY} TEST_PREFIX "${T_TEST_PREFIX}"
                       DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${T_LABEL} COST ${KV_TEST_COST_${T_LABEL}} ${T_PROPERTIES}
                                  ${mode})
endfunction()
