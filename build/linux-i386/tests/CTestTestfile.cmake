# CMake generated Testfile for 
# Source directory: /work/wt/foundation/tests
# Build directory: /work/wt/foundation/build/linux-i386/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/foundation/build/linux-i386/tests/simhost_tests[1]_include.cmake")
include("/work/wt/foundation/build/linux-i386/tests/morvane_tests[1]_include.cmake")
