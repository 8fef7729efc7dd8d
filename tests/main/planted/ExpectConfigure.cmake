# Configures the planted tree with one PLANT and passes when the configure
# refused it with EXPECT in its output, or, with no EXPECT, accepted it:
#   cmake -DPLANT=... [-DEXPECT=regex] -DBINARY=folder -P ExpectConfigure.cmake
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${BINARY} -DPLANT=${PLANT}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(REMOVE_RECURSE ${BINARY})
message("${out}")
if(NOT EXPECT)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the sound test program was refused (${status})")
  endif()
elseif(status EQUAL 0)
  message(FATAL_ERROR "the planted test program (${PLANT}) was accepted")
elseif(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the configure failed (${status}), but its output lacks: ${EXPECT}")
endif()
