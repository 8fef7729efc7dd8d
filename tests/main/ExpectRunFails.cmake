# Runs the early-end program with one way of ending, as ctest runs every test
# program (RUN: the shell and main/RunTestProgram.sh), and passes only when
# the run failed (a status other than 0) and its output says why:
#   cmake -DRUN=... -DPROGRAM=... -DEMULATOR=... -DWAY=... -DEXPECT=regex [-DALSO=regex] -P ExpectRunFails.cmake
set(ENV{MRVN_EARLY_END} "${WAY}")
execute_process(COMMAND ${RUN} ${EMULATOR} ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(status EQUAL 0)
  message(FATAL_ERROR "the run that ends early (${WAY}) passed")
endif()
foreach(pattern IN ITEMS "${EXPECT}" "${ALSO}")
  if(pattern AND NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "the run (${WAY}) failed (${status}), but its output lacks: ${pattern}")
  endif()
endforeach()
