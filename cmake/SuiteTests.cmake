# ctest runs each GoogleTest program once per test suite, not once per test:
# under qemu-user a start of the test program costs about a second and a half
# of processor time, and the suites are a quarter of the tests. The suites are
# listed when ctest runs (as gtest_discover_tests' PRE_TEST mode does), so a
# new suite needs no CMake change.
# A suite named after ALONE runs one process per test instead (a suite of a
# few long tests, which would otherwise be the run's slow tail).
# Each entry runs the program through tests/main/RunTestProgram.sh: it passes
# only with status 0 and the shared main's summary line. Every test program
# is registered here or runs the script itself
# (cmake/TestPrograms.cmake checks it).
#   mrvn_suite_tests(TARGET [TIMEOUT seconds] [ALONE suite...])
find_program(MRVN_SH sh REQUIRED)
set(MRVN_RUN_TEST_PROGRAM ${CMAKE_CURRENT_LIST_DIR}/../tests/main/RunTestProgram.sh)
cmake_path(NORMAL_PATH MRVN_RUN_TEST_PROGRAM)
function(mrvn_suite_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "ALONE")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 900)
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${script} CONTENT
"set(mrvn_program [==[$<TARGET_FILE:${target}>]==])
set(mrvn_emulator [==[${CMAKE_CROSSCOMPILING_EMULATOR}]==])
set(mrvn_runner [==[${MRVN_SH};${MRVN_RUN_TEST_PROGRAM}]==])
set(mrvn_target [==[${target}]==])
set(mrvn_timeout ${arg_TIMEOUT})
set(mrvn_folder [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(mrvn_cmake [==[${CMAKE_COMMAND}]==])
set(mrvn_alone [==[${arg_ALONE}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/SuiteTestsList.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  set_property(TARGET ${target} PROPERTY MRVN_TEST_RUNNER TRUE)
endfunction()
