# Can this machine run the i386 programs we build? Where it cannot, and no
# binfmt registration does it for us, ctest runs them through qemu-user.
set(_probe_dir ${CMAKE_BINARY_DIR}/probe32)
file(MAKE_DIRECTORY ${_probe_dir})
file(WRITE ${_probe_dir}/p.c "int main(void){return 0;}\n")
execute_process(COMMAND ${CMAKE_C_COMPILER} -m32 -o ${_probe_dir}/p ${_probe_dir}/p.c RESULT_VARIABLE _cc)
execute_process(COMMAND ${_probe_dir}/p RESULT_VARIABLE _run OUTPUT_QUIET ERROR_QUIET)
if(NOT _run EQUAL 0)
  find_program(MRVN_QEMU_I386 qemu-i386 REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MRVN_QEMU_I386})
  message(STATUS "i386 programs run through ${MRVN_QEMU_I386}")
endif()
