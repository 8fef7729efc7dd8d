# CMake generated Testfile for 
# Source directory: /work/wt/foundation/simhost
# Build directory: /work/wt/foundation/build/linux-i386/simhost
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
