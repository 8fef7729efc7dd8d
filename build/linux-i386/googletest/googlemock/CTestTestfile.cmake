# CMake generated Testfile for 
# Source directory: /usr/src/googletest/googlemock
# Build directory: /work/wt/foundation/build/linux-i386/googletest/googlemock
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("../googletest")
