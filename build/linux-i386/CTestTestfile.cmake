# CMake generated Testfile for 
# Source directory: /work/wt/foundation
# Build directory: /work/wt/foundation/build/linux-i386
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("platform")
subdirs("morvane")
subdirs("googletest")
subdirs("simhost")
subdirs("tests")
