// Fixture: an inline helper both layers emit a weak copy of.
#pragma once
inline int SharedTwice(int value) { return value * 2; }
int CoreCount();
