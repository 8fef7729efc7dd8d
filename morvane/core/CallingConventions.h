// Calling conventions for typing host routines (catalogue rows, HostCall).
// The host is 32-bit x86; these are GCC's attributes, the same on both builds.
// Used in a function type: int MRVN_STDCALL(void* unit, int stat).
#pragma once

#define MRVN_CDECL __attribute__((cdecl))
#define MRVN_STDCALL __attribute__((stdcall))
#define MRVN_FASTCALL __attribute__((fastcall))   // ecx, edx, then the stack; callee pops
#define MRVN_THISCALL __attribute__((thiscall))   // ecx, then the stack; callee pops
// First n arguments in eax, edx, ecx; combine with MRVN_STDCALL when the callee pops.
#define MRVN_REGPARM(n) __attribute__((regparm(n)))
