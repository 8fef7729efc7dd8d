// Which build of the game is running: selects the column of every host
// address's value pair.
#pragma once
#include <string>

// 0 for Game.exe file version 1.0.13.60, 1 for 1.0.13.64, -1 until detected.
using GameVersion = int;

// The cached version; detects it on the first call. An unsupported version
// ends the process with a message.
GameVersion GetGameVersion();
void DetectGameVersion();
// "major.minor.build.revision" of Game.exe, or "" when it cannot be read.
std::string GetGameFileVersion();

// Tests only: set or forget (-1) the cached version.
void SetGameVersionForTests(GameVersion version);
