// Whole lines appended to a text file (the chat log): code page 1252, the
// host's own text encoding, one byte per character and CR LF after each line,
// on every build.
#pragma once
#include <string>

namespace mrvn {

// A character the code page cannot hold (a surrogate pair is one character)
// is written as '?'; the line is never dropped, and the process's C locale is
// never touched (inside the game it is every other module's locale too).
void AppendTextFileLine(const std::string& path, const std::wstring& line);
// Empties the file, creating it when it is missing.
void ClearTextFile(const std::string& path);

// The bytes AppendTextFileLine writes for a line, its line end included.
std::string TextFileLineBytes(const std::wstring& line);

}   // namespace mrvn
