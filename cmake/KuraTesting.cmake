# kura_add_test_suite(NAME LABEL <label> [HELPER <helper target>] SOURCES ... LIBS ...)
# One GoogleTest executable whose tests CTest discovers and labels (after the folder). With
# HELPER, the helper program is built first and its path is KURA_TEST_HELPER.
#
# kura_add_test_support(NAME SOURCES ... LIBS ...)
# A library of fixtures and helpers that test suites (also of other folders) link.
#
# kura_add_window_test(NAME LABEL <label> SOURCES ... LIBS ...)
# One GoogleTest executable of window tests, run as a single CTest test on its own Xvfb
# display (xvfb-run), so that the windows are shown by a real X server.
#
# kura_add_test_helper(NAME SOURCES ... LIBS ...)
# A program that multi-process tests start as another process.
# Test code is compiled without optimisation: with the sanitizers that halves its build
# time, and the engine code it drives keeps the optimisation of its own libraries. It is
# position-independent as Qt requires of its users, so that every suite, Qt or not, can
# reuse the one precompiled header.
set(KURA_TEST_COMPILE_OPTIONS -O0 -fPIC)

if(KURA_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # GoogleTest's and GoogleMock's headers, parsed once for every test suite instead of once
  # per test file.
  file(WRITE ${CMAKE_BINARY_DIR}/kura_test_pch.cpp "")
  add_library(kura_test_pch STATIC ${CMAKE_BINARY_DIR}/kura_test_pch.cpp)
  target_compile_options(kura_test_pch PRIVATE ${KURA_TEST_COMPILE_OPTIONS})
  target_link_libraries(kura_test_pch PUBLIC GTest::gmock)
  target_precompile_headers(kura_test_pch PRIVATE <gmock/gmock.h> <gtest/gtest.h>)
endif()

function(kura_add_test_suite name)
  if(NOT KURA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL;HELPER" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KURA_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} REUSE_FROM kura_test_pch)
  if(ARG_HELPER)
    add_dependencies(${name} ${ARG_HELPER})
    target_compile_definitions(${name} PRIVATE KURA_TEST_HELPER="$<TARGET_FILE:${ARG_HELPER}>")
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()

function(kura_add_test_support name)
  if(NOT KURA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KURA_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} GTest::gmock)
endfunction()

function(kura_add_test_helper name)
  if(NOT KURA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KURA_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

function(kura_add_window_test name)
  if(NOT KURA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KURA_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} REUSE_FROM kura_test_pch)
  add_test(NAME ${ARG_LABEL}.${name}
    COMMAND xvfb-run --auto-servernum --server-args=-screen\ 0\ 1280x1024x24 $<TARGET_FILE:${name}>
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${ARG_LABEL}.${name} PROPERTIES LABELS ${ARG_LABEL}
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan-suppressions.txt")
endfunction()
