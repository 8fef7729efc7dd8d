# The register-convention bridges are generated from Bridges.table at build
# time, for the object format of the build (ELF for the tests, PE for the DLL).
find_package(Python3 COMPONENTS Interpreter REQUIRED)

function(mrvn_add_bridges target format)
  set(dir ${CMAKE_BINARY_DIR}/generated/bridges)
  set(outputs ${dir}/BridgesAsm.cpp ${dir}/InboundEdges.cpp ${dir}/HostEdges.cpp ${dir}/morvane/binding/Bridges.h
              ${dir}/morvane/binding/HostEdges.h
              ${dir}/morvane/binding/InboundSites.inc)
  # The probes and row descriptors: the tests' (in the DLL's build, the Wine
  # scenario program's: tests/morvane/wine), never the DLL's.
  set(probes ${dir}/BridgeProbes.cpp)
  add_custom_command(
    OUTPUT ${outputs} ${probes}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/binding/gen_bridges.py
            ${CMAKE_CURRENT_SOURCE_DIR}/binding/Bridges.table ${format} ${dir}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/binding/gen_bridges.py
            ${CMAKE_CURRENT_SOURCE_DIR}/binding/Bridges.table
            ${CMAKE_CURRENT_SOURCE_DIR}/binding/records/Forward.h
            ${CMAKE_CURRENT_SOURCE_DIR}/binding/GameModules.cpp
    COMMENT "Generating the register-convention bridges (${format})"
    VERBATIM)
  target_sources(${target} PRIVATE ${outputs})
  if(format STREQUAL "elf")
    target_sources(${target} PRIVATE ${probes})
  endif()
  target_include_directories(${target} PUBLIC ${dir})
endfunction()

if(MRVN_TARGET STREQUAL "linux-i386")
  mrvn_add_bridges(morvane_code elf)
else()
  mrvn_add_bridges(morvane_objects pe)
endif()
