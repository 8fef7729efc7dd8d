# Included by ctest (see SuiteTests.cmake): one test per suite of the program.
execute_process(COMMAND ${mrvn_emulator} ${mrvn_program} --gtest_list_tests
                WORKING_DIRECTORY ${mrvn_folder} OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors
                RESULT_VARIABLE listed TIMEOUT 600)
if(NOT listed EQUAL 0)
  # Listed as one failing test, so that the run fails and says why.
  add_test(${mrvn_target}:NOT_LISTED ${mrvn_cmake} -E echo
           "${mrvn_program} --gtest_list_tests failed (${listed}): ${listing_errors}")
  set_tests_properties(${mrvn_target}:NOT_LISTED PROPERTIES WILL_FAIL TRUE)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(tests 0)
set(suite "")
set(alone -1)
foreach(line IN LISTS lines)
  # A suite's line starts at the margin and ends in "." (a typed suite adds a
  # comment); its tests' lines follow, indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite ${CMAKE_MATCH_1})
    # list(FIND), not if(IN_LIST): a policy set here would make ctest warn.
    list(FIND mrvn_alone "${suite}" alone)
    if(alone EQUAL -1)
      set(name ${mrvn_target}:${suite})
      add_test(${name} ${mrvn_runner} ${mrvn_emulator} ${mrvn_program} --gtest_filter=${suite}.*)
      set_tests_properties(${name} PROPERTIES TIMEOUT ${mrvn_timeout} WORKING_DIRECTORY ${mrvn_folder})
      math(EXPR tests "${tests} + 1")
    endif()
  elseif(NOT alone EQUAL -1 AND line MATCHES "^  ([^ #][^ ]*)( .*)?$")
    set(name ${mrvn_target}:${suite}.${CMAKE_MATCH_1})
    add_test(${name} ${mrvn_runner} ${mrvn_emulator} ${mrvn_program} --gtest_filter=${suite}.${CMAKE_MATCH_1})
    # The long tests start first (a clean build has no times from an earlier
    # run), so that none of them is the run's tail.
    set_tests_properties(${name} PROPERTIES TIMEOUT ${mrvn_timeout} WORKING_DIRECTORY ${mrvn_folder} COST 1000)
    math(EXPR tests "${tests} + 1")
  endif()
endforeach()
if(tests EQUAL 0)
  add_test(${mrvn_target}:NO_TESTS ${mrvn_cmake} -E false)
endif()
