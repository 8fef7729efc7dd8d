/*
 * Turns a table of rows, each a module, an offset and a byte string, into fixed-size patch records
 * at compile time, followed by an end record. Derive runs RecordOf on every row. RecordOf splits
 * the text on spaces, reads each two-character hex token as one byte and expands an "x N" token by
 * repeating the byte before it. Because gBytePatchTable is constinit, any throw in these parsers
 * makes the evaluation non-constant, and the build fails instead of producing a bad record.
 */
#include "morvane/binding/BytePatchTable.h"

#include <string_view>

namespace mrvn {
namespace {

struct BytePatchRow {
    GameModule module;
    uint32_t offset;
    // Tokens must be separated by exactly one space. A doubled space yields an empty token, which
    // fails the two-character check in RecordOf.
    std::string_view bytes;   // hex bytes separated by spaces; "90 x 5" repeats a byte
};

// clang-format off
constexpr BytePatchRow kBytePatchRows[kBytePatchCount] = {
    {kD2Launch, 0x16DEC, "E9 1E 00 00 00 90 90"},
    {kD2Common, 0x2E9C1, "00 12 7A"},
    {kD2Game, 0x29CB0, "C3 90 x 5"},
    {kD2Client, 0xBC6DB, "6B C0 6F"},
    {kD2Game, 0x5D57F, "90 90"},
    {kD2Game, 0x5D589, "90 90"},
    {kD2Game, 0xDE675, "00 02"},
    {kD2Game, 0xDE66C, "02"},
    {kD2Game, 0x3AF4D, "02"},
    {kD2Game, 0xD00A0, "C2 08 00 90"},
    {kD2Client, 0x58C4F, "31 C0 90 90"},
    {kD2Client, 0xA2F37, "90 x 6"},
    {kD2Client, 0x3E745, "31 C0 90 x 8"},
    {kD2Client, 0x8B6C8, "7C"},
    {kD2Client, 0x8B6CA, "CD 90 90 90"},
    {kD2Client, 0x8B6D3, "4C"},
    {kD2Client, 0x8B6D5, "DD 90 90 90"},
    {kD2Client, 0x8D170, "58 D8 90 90 90"},
    {kD2Client, 0x8D176, "68 DC 90 90 90"},
    {kD2Client, 0x8D1B9, "48 DC 90 90 90"},
    {kD2Client, 0x8D1F2, "83 C0 C6 90 90"},
    {kD2Client, 0x99A12, "54"},
    {kD2Client, 0x99A14, "EB 90 90 90"},
    {kD2Client, 0x8BED7, "EB"},
    {kD2Client, 0x99A84, "11"},
    {kD2Client, 0x8CD59, "EB"},
    {kD2Client, 0x9A70A, "EB"},
    {kD2Client, 0x9A716, "32"},
    {kD2Client, 0x93845, "CB"},
    {kD2Client, 0x9384D, "EB"},
    {kD2Client, 0x8BDBD, "CB"},
    {kD2Client, 0x8BDC5, "EB"},
    {kD2Client, 0x93857, "C8"},
    {kD2Client, 0x8D126, "E5"},
    {kD2Client, 0x8D11A, "08"},
    {kD2Client, 0x8D3F3, "D3"},
    {kD2Client, 0x8D3FB, "E5"},
    {kD2Client, 0x8D40D, "08"},
    {kD2Client, 0x8D416, "1C"},
    {kD2Client, 0x9389E, "E5"},
    {kD2Client, 0x93895, "08"},
    {kD2Client, 0x938FA, "D0"},
    {kD2Client, 0x8D117, "E2"},
    {kD2Client, 0x8D106, "23"},
    {kD2Client, 0x9963C, "EB"},
    {kD2Client, 0x99648, "11"},
    {kD2Client, 0x8B679, "CB"},
    {kD2Client, 0x8B681, "EB"},
    {kD2Client, 0x99758, "C8"},
    {kD2Client, 0x79C8A, "50 C3 00 00"},
    {kD2Client, 0x79D45, "50 C3 00 00"},
    {kD2Client, 0x79E4B, "50 C3 00 00"},
    {kD2Client, 0x7A18F, "50 C3 00 00"},
    {kD2Client, 0x7A26F, "50 C3 00 00"},
    {kD2Client, 0x7A36B, "50 C3 00 00"},
    {kD2Client, 0x7A50A, "50 C3 00 00"},
    {kD2Client, 0xA059B, "80 B2 E6 0E"},
    {kD2Client, 0xA05A4, "80 B2 E6 0E"},
    {kD2Client, 0xA05AA, "00 20 4E 00"},
    {kD2Client, 0xA05B6, "80 A8 32 01"},
    {kD2Common, 0x82CB5, "90 x 30"},
};
// clang-format on

constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Only uppercase hex digits are accepted; a lowercase digit throws and stops the build.
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw "not a hex digit";   // a compile error in a constant expression
}

// Reads a decimal count. An empty string gives 0, which the caller rejects as a repeat below 1.
constexpr uint32_t Number(std::string_view text) {
    uint32_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') throw "not a count";
        n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    return n;
}

// Parses "E9 1E 90 x 3" into the record's byte elements.
constexpr BytePatchRecord RecordOf(const BytePatchRow& row) {
    BytePatchRecord record{row.module, row.offset, {}, 0};
    std::string_view rest = row.bytes;
    while (!rest.empty()) {
        const size_t space = rest.find(' ');
        const std::string_view token = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
        // Worked case "C3 90 x 5": C3 and 90 bring count to 2, then x reads 5 and appends four
        // more copies of 90, because the first one is already in place, leaving count 6.
        if (token == "x") {
            const size_t next = rest.find(' ');
            const uint32_t repeat = Number(rest.substr(0, next));
            rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
            // A repeat needs a byte before it, a count of at least 1, and room for repeat minus
            // one extra copies within kMaxByteCount.
            if (record.count == 0 || repeat < 1 || record.count + repeat - 1 > kMaxByteCount) throw "bad repeat";
            const int32_t byte = record.bytes[record.count - 1];
            for (uint32_t i = 1; i < repeat; ++i) record.bytes[record.count++] = byte;
            continue;
        }
        // Checking count before the write keeps a plain byte from landing past the end of the
        // record's array.
        if (token.size() != 2 || record.count >= kMaxByteCount) throw "bad byte";
        record.bytes[record.count++] = HexDigit(token[0]) * 16 + HexDigit(token[1]);
    }
    // A row with no bytes would yield a zero-length record, so it is refused.
    if (record.count == 0) throw "empty row";
    return record;
}

constexpr std::array<BytePatchRecord, kBytePatchCount + 1> Derive() {
    std::array<BytePatchRecord, kBytePatchCount + 1> table{};
    for (size_t i = 0; i < kBytePatchCount; ++i) table[i] = RecordOf(kBytePatchRows[i]);
    // The extra slot holds the end record, which is marked by module kEndOfPatchTable and not by
    // its zero offset or count.
    table[kBytePatchCount] = BytePatchRecord{kEndOfPatchTable, 0, {}, 0};
    return table;
}

}   // namespace

// constinit requires Derive to finish at compile time, so no row is parsed while the program runs.
constinit const std::array<BytePatchRecord, kBytePatchCount + 1> gBytePatchTable = Derive();

}   // namespace mrvn
