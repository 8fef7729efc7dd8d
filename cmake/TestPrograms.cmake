# Every GoogleTest program of the tests goes through the tests' shared main
# (tests/main/TestMain.cpp, the object library mrvn_test_main) and is run by
# ctest through mrvn_suite_tests (cmake/SuiteTests.cmake), whose entries pass
# only with status 0 and that main's summary line. Checked once the whole
# tree is configured: a program that links GoogleTest (directly or through a
# library) is refused when it
#   - links GoogleTest's own main (gtest_main, gmock_main),
#   - does not link mrvn_test_main,
#   - defines a main of its own in one of its sources, or
#   - is not run through RunTestProgram.sh (mrvn_suite_tests marks the
#     programs it registers; a program with entries of its own that run it
#     sets MRVN_TEST_RUNNER itself, as early_end_program does).
# The shared main is an object library, so a main of its own would also clash
# with it at the link; the check names the file earlier.
#   mrvn_add_test_main()         once GoogleTest's targets exist
#   mrvn_check_test_programs()   at the end of the top CMakeLists.txt

function(mrvn_add_test_main)
  set(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
  cmake_path(NORMAL_PATH root)
  add_library(mrvn_test_main OBJECT ${root}/tests/main/TestMain.cpp)
  target_include_directories(mrvn_test_main PRIVATE ${root})
  target_link_libraries(mrvn_test_main PUBLIC GTest::gmock GTest::gtest)
endfunction()

set(MRVN_GOOGLETEST_LIBRARIES GTest::gtest GTest::gmock GTest::GTest gtest gmock)
set(MRVN_GOOGLETEST_MAINS GTest::gtest_main GTest::gmock_main GTest::Main gtest_main gmock_main)

# Every target of the folder and of the folders below it.
function(_mrvn_folder_targets folder out)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS folders)
    _mrvn_folder_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The names of everything `target` links, through libraries and aliases.
function(_mrvn_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item MATCHES "^\\$<" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    get_target_property(type ${item} TYPE)
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND queue ${interface})
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${item} LINK_LIBRARIES)
      if(links)
        list(APPEND queue ${links})
      endif()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The first source of `target` (as the target lists it) that defines a
# function named main, or "".
function(_mrvn_own_main target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set(${out} "" PARENT_SCOPE)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(c|cc|cpp|cxx)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} OUTPUT_VARIABLE path)
    if(NOT EXISTS ${path})
      continue()
    endif()
    file(STRINGS ${path} mains REGEX "(^|[^A-Za-z0-9_])int[ \t]+main[ \t]*\\(")
    list(FILTER mains EXCLUDE REGEX "^[ \t]*(//|\\*)")
    if(mains)
      set(${out} ${source} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(mrvn_check_test_programs)
  _mrvn_folder_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    _mrvn_link_closure(${target} links)
    set(googletest FALSE)
    foreach(library IN LISTS MRVN_GOOGLETEST_LIBRARIES MRVN_GOOGLETEST_MAINS)
      if(library IN_LIST links)
        set(googletest TRUE)
      endif()
    endforeach()
    if(NOT googletest)
      continue()
    endif()
    foreach(main IN LISTS MRVN_GOOGLETEST_MAINS)
      if(main IN_LIST links)
        message(FATAL_ERROR "test program ${target} links GoogleTest's own main (${main}): link mrvn_test_main, "
                            "the tests' shared main (tests/main/TestMain.cpp), instead")
      endif()
    endforeach()
    if(NOT mrvn_test_main IN_LIST links)
      message(FATAL_ERROR "test program ${target} does not link mrvn_test_main, the tests' shared main "
                          "(tests/main/TestMain.cpp)")
    endif()
    _mrvn_own_main(${target} source)
    if(source)
      message(FATAL_ERROR "test program ${target}: ${source} defines a main of its own; the tests' shared main "
                          "(tests/main/TestMain.cpp) is the only one")
    endif()
    get_target_property(registered ${target} MRVN_TEST_RUNNER)
    if(NOT registered)
      message(FATAL_ERROR "test program ${target} is not run through mrvn_suite_tests (cmake/SuiteTests.cmake), "
                          "whose entries pass only with status 0 and the shared main's summary line")
    endif()
  endforeach()
endfunction()
