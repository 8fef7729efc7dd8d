// Host text is code page 1252; files shared with the launcher are UTF-8.
// These convert at that boundary.
#pragma once
#include <string>
#include <string_view>

// Every 1252 byte has a UTF-8 form (the five bytes 1252 leaves unassigned map
// to the C1 controls of the same number, as Windows maps them), so this never fails.
std::string Cp1252ToUtf8(std::string_view text);

// Characters 1252 cannot hold, and malformed UTF-8 sequences, become '?'.
std::string Utf8ToCp1252(std::string_view text);
