// The text routine Fog's path handling calls in place of its own.
#pragma once

#if defined(__i386__)
#define MRVN_STDCALL __attribute__((stdcall))
#else
#define MRVN_STDCALL
#endif

namespace loader {

// Cuts `text` at the last `character` and returns the last `character` left
// before the cut, or null. Without any `character` the text stays as it was.
// Fog pushes both arguments; the routine removes them (stdcall).
char* MRVN_STDCALL FindSeparatorBeforeLast(char* text, int character) noexcept;

}   // namespace loader
