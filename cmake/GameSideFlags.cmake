# Flags for all game-side code (Morvane.dll, MRVN_EXT.dll, LootGlance.dll, their tests).
# Host code calls into ours with only 4-byte stack alignment; SSE2 arithmetic
# gives the same double results on both targets.
add_compile_options(-msse2 -mfpmath=sse -mincoming-stack-boundary=2
                    -Wall -Wextra -Wformat -Wformat-security)
# A warning in our own code fails the build (every target made after this;
# third-party code is built with it off, see the top CMakeLists.txt).
set(CMAKE_COMPILE_WARNING_AS_ERROR ON)
if(MRVN_TARGET STREQUAL "linux-i386")
  # Position-dependent code: PIE puts a PIC set-up at the top of naked routines
  # and breaks absolute jumps through slots.
  add_compile_options(-m32 -fno-pie)
  add_link_options(-m32 -no-pie)
elseif(MRVN_TARGET STREQUAL "mingw-i686")
  # No mingw runtime DLL may be needed next to the game.
  add_link_options(-static -static-libgcc -static-libstdc++)
else()
  message(FATAL_ERROR "Unknown game-side target '${MRVN_TARGET}': use a preset")
endif()
