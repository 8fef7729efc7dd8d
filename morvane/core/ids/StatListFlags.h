// Stat-list flags: the bits of the flag word of a host stat list (+0x10), with
// which the host makes a list (D2COMMON_AllocStatList) and finds one again by
// its flags. One name per bit, named by what the rules that make and search the
// lists use it for; a list of several bits is written as their OR. Every use
// goes through this header (scripts/check-layers.py refuses a stat-list flag
// constant defined elsewhere).
#pragma once
#include <cstdint>

namespace mrvn {

// A state's list that has a duration: the rules that make one schedule the
// state's end event at its expiry frame.
inline constexpr uint32_t kStatListTimed = 0x2;
// Not confirmed against the host: set alone on the short lists that grant stats
// for a few frames after a hit or a strike, and with kStatListTimed on the
// client's charge and leap list; the host's meaning is not known, so it keeps
// its number.
inline constexpr uint32_t kStatListFlag4 = 0x4;
// Not confirmed against the host: set on the lists that strengthen a monster or
// carry an area's rules (no expiry), on a stacking aura's list, and on the
// timed lists of the states whose record has kStateFlagListFlag8; the host's
// meaning is not known, so it keeps its number.
inline constexpr uint32_t kStatListFlag8 = 0x8;
inline constexpr uint32_t kStatListCurse = 0x20;
// An item's own stats: its rolled skill bonuses (stat 107) and its charged
// skills (stat 204).
inline constexpr uint32_t kStatListItemStats = 0x40;
// The list names the unit that earns the experience of a kill in which the
// unit carrying it is the killer or the victim (the list's owner); the host
// sets it for the states D2Common ordinal 10226 names.
inline constexpr uint32_t kStatListOwnerEarns = 0x800;
// Only in the flags of a search, never on a list: look in a main list's second
// chain of attached lists (+0x40) instead of its first (+0x3C).
inline constexpr uint32_t kStatListSearchSecondChain = 0x2000;
// A unit's main list, which holds the two chains of attached lists.
inline constexpr uint32_t kStatListMain = 0x80000000;

}   // namespace mrvn
