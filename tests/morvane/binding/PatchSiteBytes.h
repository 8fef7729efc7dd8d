// The final bytes at every host site that the literal, own-data and
// host-routine records of the main table write, after the whole table is
// applied: module, offset, then the bytes. "90 x 21" is 21 bytes of 0x90;
// [hook rel32] is the slot of a hook record (masked); [address of table C + 8]
// and [rel32 to `NAME`] are 32-bit values, absolute or relative to the end of
// their four bytes. Written independently of the table's rows.
#pragma once

// One site per line: the module, then +offset in hex, then the tokens in write order. Plain tokens
// are hex bytes; "B x N" writes byte B N times. A bracketed token is four bytes in little-endian
// order: "[hook rel32]" is masked, "[rel32 to `X`]" is X's address minus the address just past
// those four bytes, and "[address of … + n]" is an absolute address plus decimal n. The raw string
// begins and ends with a newline, so the reader skips empty lines.
inline constexpr const char* kPatchSiteBytes = R"(
D2Client +0x24DA 0A 2A
D2Client +0x11522 [address of table C + 8]
D2Client +0x11528 [address of table C + 4]
D2Client +0x1152E [address of table C]
D2Client +0x11582 [address of table D + 24]
D2Client +0x115BA [address of table D + 12]
D2Client +0x115F2 [address of table D]
D2Client +0x12EE3 [address of table A]
D2Client +0x12F32 [address of table C + 8]
D2Client +0x12F38 [address of table C + 4]
D2Client +0x12F3E [address of table C]
D2Client +0x12F78 [address of table D]
D2Client +0x12FB1 [address of table D + 12]
D2Client +0x13000 [address of table D + 24]
D2Client +0x140CC 01
D2Client +0x18D51 90 90
D2Client +0x1AA4E 2E
D2Client +0x224FA 73 43
D2Client +0x2257A 73 1D
D2Client +0x22BB5 90 x 5 EB 43
D2Client +0x247FE 90 x 17
D2Client +0x30393 E8 [hook rel32] 90 x 10
D2Client +0x325AF 00
D2Client +0x3313B E8 [hook rel32] 90 x 161
D2Client +0x3B9EF E8 [hook rel32] 90 x 15
D2Client +0x438A4 E8 [hook rel32] C3
D2Client +0x44F6F E8 [hook rel32] 90
D2Client +0x47636 AE 2B
D2Client +0x4AD8B 07
D2Client +0x4ADA1 07
D2Client +0x4B0E2 07
D2Client +0x4B102 07
D2Client +0x517EF 07
D2Client +0x518CD 90 x 28
D2Client +0x53A89 90 90
D2Client +0x5BEBD 45 90
D2Client +0x608EA E8 [hook rel32] 90 x 15
D2Client +0x6175D B1 62 90 x 4
D2Client +0x656F8 [address of table B]
D2Client +0x65703 08
D2Client +0x659CD E8 [hook rel32] 90 x 6 85 C0
D2Client +0x65D7E [address of table A]
D2Client +0x741EE 01
D2Client +0x742D1 4C
D2Client +0x74444 90 x 6
D2Client +0x74A79 01
D2Client +0x776CE 90 x 6
D2Client +0x79CAA E8 [hook rel32] 90 90 90
D2Client +0x79D60 E8 [hook rel32] 90 90 90
D2Client +0x79E66 E8 [hook rel32] 90 90 90
D2Client +0x7A1A6 E8 [hook rel32] 90 x 5
D2Client +0x7A286 E8 [hook rel32] 90 x 5
D2Client +0x7A388 E8 [hook rel32] 90
D2Client +0x7A521 E8 [hook rel32] 90 x 5
D2Client +0x7B471 33
D2Client +0x8C1ED AF 2B
D2Client +0x8C7C9 90 90
D2Client +0x8EFA7 5A
D2Client +0x8EFAD 5A
D2Client +0x93ADA 7F
D2Client +0x983C0 07
D2Client +0x985E8 07
D2Client +0x9863B 07
D2Client +0x9B645 07
D2Client +0xA2AA5 E8 [hook rel32] 90 x 74
D2Client +0xA7B1C 26
D2Client +0xBC9F0 64
D2Client +0xBC9F4 64
D2Client +0xBCCA7 90 x 5
D2Client +0xBD91F E8 [hook rel32] 90 x 5
D2Client +0xBDEF5 90 E8 [hook rel32]
D2Client +0xBE952 [address of table A + 8]
D2Client +0xBE958 [address of table A + 4]
D2Client +0xBE95E [address of table A]
D2Client +0xC1B1F E8 [hook rel32] 90 x 5 85 C0
D2Client +0xC1DC2 [address of table B]
D2Client +0xC1DCD 08
D2Client +0xC1E6F 07
D2Client +0xC2021 07
D2Client +0xC23C5 [address of table B]
D2Client +0xC23D0 08
D2Client +0xC2412 [address of table A]
D2Client +0xC243C 07
D2Client +0xC25AD 07
D2Client +0xC49DB [rel32 to `D2COMMON_Ord10678`]
D2Client +0xC6C91 EB
D2Client +0xC7083 90 B8 01 00 00 00
D2Client +0xC7411 EB
D2Client +0xE1118 FE FF FF FF
D2Client +0xE25F8 24
D2Client +0xE2640 6B
D2Common +0xC59C E8 [hook rel32] 0F 85
D2Common +0xE0D5 EB
D2Common +0x19FEA E8 [hook rel32] 75
D2Common +0x1A2E2 E8 [hook rel32] 90 x 21
D2Common +0x1EFE3 7D
D2Common +0x1EFF5 7D
D2Common +0x23C70 E8 [hook rel32] C2 08 00
D2Common +0x252CD 04
D2Common +0x25804 [address of `D2COMMON_Off252DB`]
D2Common +0x26473 90 90
D2Common +0x2703B 90 x 10
D2Common +0x2704D 50 53 67 55 E8 [hook rel32] 85 C0 74 19 90 x 10
D2Common +0x2D2C9 E8 [hook rel32] C3 04
D2Common +0x2F370 E8 [hook rel32] C2 08 00
D2Common +0x2FB60 E8 [hook rel32] C2 0C 00
D2Common +0x30970 E8 [hook rel32] C2 04 00
D2Common +0x31944 50 E8 [hook rel32] 90 x 4
D2Common +0x334AC E8 [hook rel32] 90 x 28
D2Common +0x39DA0 90 x 13
D2Common +0x39F16 [hook rel32] 90 x 13
D2Common +0x3A710 E8 [hook rel32] 90 x 23
D2Common +0x3A74F CE 90
D2Common +0x66800 E8 [hook rel32] C2 0C 00 90 x 142
D2Common +0x6CFB0 [address of buffer L + 4]
D2Common +0x6CFD1 [address of buffer L + 1020]
D2Common +0x6CFF3 [address of buffer L]
D2Common +0x6D013 [address of buffer L + 4]
D2Common +0x6FAD4 [address of buffer L]
D2Common +0x6FADF [address of buffer L + 4]
D2Common +0x9E4E4 68 02
D2Common +0x9E4E8 69 02
D2Common +0x9E4EC 65 02
D2Common +0x9E4F0 66 02
D2Common +0x9E4F4 67 02
D2Common +0x9E4F8 59 02
D2Common +0x9E4FC 5A 02
D2Common +0x9E500 5B 02
D2Common +0x9E504 5C 02
D2Common +0x9E508 5D 02
D2Common +0x9E50C 5E 02
D2Common +0x9E510 5F 02
D2Common +0x9E514 60 02
D2Common +0x9E518 61 02
D2Common +0x9E51C 62 02
D2Game +0xEABC E8 [hook rel32] 5F 5D C2 04 00 00
D2Game +0xEBF7 90 x 6
D2Game +0xEC4F EB
D2Game +0x12F16 02
D2Game +0x12F36 05
D2Game +0x13033 90
D2Game +0x14E36 E8 [hook rel32] 90 x 10 85 C0
D2Game +0x152BF 56 E8 [hook rel32] 90 x 61
D2Game +0x15303 44
D2Game +0x1DEB3 EB
D2Game +0x1DED6 EB
D2Game +0x1DEFB EB
D2Game +0x1E000 EB
D2Game +0x1E047 19
D2Game +0x1E0EB EB
D2Game +0x1E11C 00
D2Game +0x206E2 E8 [hook rel32] 90 90 90 75
D2Game +0x20A08 89 D8 E8 [hook rel32] 90 x 5
D2Game +0x20A15 85
D2Game +0x222DF 01
D2Game +0x222F4 01
D2Game +0x24E4E [hook rel32] 90 x 18
D2Game +0x267EC 20
D2Game +0x26801 03
D2Game +0x27CF8 [rel32 to `D2COMMON_Ord10678`]
D2Game +0x28336 EB
D2Game +0x2E8D1 E8 [hook rel32] 75
D2Game +0x2F3A0 90 x 5
D2Game +0x2F3AF EB 07
D2Game +0x380B4 01
D2Game +0x380D4 33
D2Game +0x3A730 [hook rel32] 90 x 16
D2Game +0x3E059 53
D2Game +0x3EE8A 57 90
D2Game +0x3EF7F 57 90
D2Game +0x3F006 57 90
D2Game +0x4338F 90 x 60
D2Game +0x435BD 4C
D2Game +0x43B17 40
D2Game +0x44305 00 04
D2Game +0x4D879 08
D2Game +0x4EB65 90 90
D2Game +0x505A0 BA D8 00 00 00 90 90
D2Game +0x506A8 90 x 7
D2Game +0x50AD1 08
D2Game +0x5A03B 56
D2Game +0x5A03D [rel32 to `D2COMMON_SetUnitStat`]
D2Game +0x5A046 56
D2Game +0x5A048 [rel32 to `D2COMMON_SetUnitStat`]
D2Game +0x5A051 56
D2Game +0x5A053 [rel32 to `D2COMMON_SetUnitStat`]
D2Game +0x5A05C 56
D2Game +0x5A05E [rel32 to `D2COMMON_SetUnitStat`]
D2Game +0x67508 33
D2Game +0x6C281 74 70 67 73
D2Game +0x6C601 74 70 66 73
D2Game +0x6D13E E8 [hook rel32] 85 C0 0F 85 CD 04 00 00 90 x 30
D2Game +0x6D2D6 90 90
D2Game +0x6D5B4 0F
D2Game +0x75E45 EB
D2Game +0x797BD E8 [hook rel32] 90 x 13 85 C0
D2Game +0x8EE2F [address of table T]
D2Game +0x8EE4C [address of table T]
D2Game +0x8EEB0 [address of table T]
D2Game +0x8EEC9 [address of table T]
D2Game +0x8FDDD E8 [hook rel32]
D2Game +0x91DE5 [hook rel32] 90 x 6
D2Game +0x92C19 04
D2Game +0x92C5A E8 [hook rel32] 90 x 13
D2Game +0x934F9 33
D2Game +0x99364 01
D2Game +0x9AA75 90 x 6
D2Game +0x9D247 90 x 33
D2Game +0xA16BE 90
D2Game +0xA2100 E8 [hook rel32] C2 08 00
D2Game +0xA2D94 90 x 29
D2Game +0xA37B7 06
D2Game +0xA4A4A [hook rel32] 90 x 10
D2Game +0xA5EEC EB
D2Game +0xA608D EB
D2Game +0xA630B 90 x 6
D2Game +0xA6D8C 01
D2Game +0xA6E35 90 x 22
D2Game +0xA6E4C 01
D2Game +0xA6E90 90 90
D2Game +0xA8534 7D
D2Game +0xAB26E 01
D2Game +0xAB494 90 x 30
D2Game +0xAB865 EB
D2Game +0xAB8E2 EB
D2Game +0xAB99D EB
D2Game +0xABB48 EB
D2Game +0xAC337 EB
D2Game +0xB1DF9 80
D2Game +0xB695F 51
D2Game +0xBD346 E8 [hook rel32] 90 x 21
D2Game +0xBD361 84
D2Game +0xBD829 E8 [hook rel32] 90 x 41 74
D2Game +0xBF1EC 90 90 E8 [hook rel32]
D2Game +0xBF88C 90 x 4
D2Game +0xCFC58 90 90
D2Game +0xD0655 90 90
D2Game +0xD9527 7C
D2Game +0xD9A41 90 90
D2Game +0xDB0C0 33
D2Game +0xDD52C E8 [hook rel32] 90 x 131
D2Game +0xDDF26 90 90
D2Game +0xDEE85 90 x 14
D2Game +0xEAA30 C3
D2Game +0xF181D 33
D2Game +0xF42AE EB
D2Game +0xFB61C 46
D2Game +0xFB620 8C
D2Game +0xFB624 D2
D2Game +0xFB628 18 01
D2Game +0xFB62C 5E 01
D2Game +0xFB630 A4 01
D2Game +0xFB634 EA 01
D2Game +0x102B6C 16 06 00 00
D2Lang +0x92B2 31 C9 90
D2MCPClient +0x644C 0E
D2Win +0xF2E2 05
D2Win +0x18A5D 90 x 6
D2Multi +0x14C95 AD 2B
D2Multi +0x1AA24 68
D2Multi +0x1AA28 2D
D2Multi +0x1AA54 74
D2Multi +0x1AA58 6A
D2Multi +0x1AA88 6A
D2Multi +0x1AB48 32
D2Multi +0x1AB78 6F
D2Multi +0x1ABD4 AD
D2Multi +0x1ABD8 69
D2Multi +0x1AC08 6E
D2Multi +0x1AC34 AC
D2Multi +0x1AC38 8A
D2Multi +0x1AC68 8A
D2Multi +0x1AC98 8A
D2Multi +0x1ACC8 89
D2Multi +0x1ACF8 89
D2Multi +0x1AD28 89
D2Multi +0x1AD58 23
D2Multi +0x1AD88 31
D2Multi +0x1ADB8 60
D2Multi +0x1ADE8 6E
D2Multi +0x1AE18 6E
D2Launch +0xE5DF B0 2B
D2Launch +0xE5E7 B2 2B
D2Launch +0xE5EB B9 B1 2B 00 00 90 x 8
D2Launch +0xE793 AC 2B
Bnclient +0xF406 31
Bnclient +0x150B1 90 x 18
)";

// The 32-bit operands that enlarge the host's save buffer (D2Game), by value.
inline constexpr const char* kBufferSizeOperands = R"(
0x20000 +0x53887 +0x538AB +0x538D1 +0x538FF +0x5391D +0x53E82 +0x53F73 +0x54023 +0x562BD +0x70FEE +0x71000 +0x7167E +0xCB0DE
0x20004 +0x53E51 +0x53F00
0x20008 +0xF8F1 +0xFA1B +0xFA29 +0xFA31 +0xFB5B +0xFB69
0x2000C +0xF781 +0xF8DA +0xF8E9 +0xEC7F1 +0xECA32 +0xECA51
0x20014 +0x53E7A
0x20018 +0xEC7FD +0xEC806
0x2001C +0xF973 +0xFAB3 +0x537D1 +0x537FC +0x5383F +0x538ED +0x53B38
0x20020 +0xF831 +0xF95A +0xF9CC +0xFA9A +0xFB0C +0x53E8E +0x53E9A +0xEC812 +0xECA0A
0x20024 +0xF811 +0xF88D +0xEC907 +0xEC936 +0xEC95D +0xECA15 +0xECA41
0x20028 +0xF953 +0xF962 +0xFA93 +0xFAA2 +0xEC8DD
0x2002C +0xF818 +0xF820 +0x537DE +0xEC8CE +0xEC99C
0x20030 +0xF80A +0xEC8C3 +0xEC8F5 +0xEC92C +0xEC953 +0xEC9A3 +0xEC9C0
0x20034 +0xF7F5
0x20038 +0x5396C +0x53A7D +0x53AB9 +0x53AFC +0x54001 +0x54051 +0x5426C +0x5430B
0x2003C +0x539C1 +0x53A34
0x20050 +0x5424C
0x20054 +0x5401C +0x5402F +0x54245 +0x542CF +0x542D7
0x20058 +0x542C4
0x20060 +0x5425D +0x54276
0x20064 +0x54254
0x20070 +0x542EA
0x205F8 +0x53F11 +0x53FD7 +0x53FF4 +0x56251 +0x5630A +0x563B1
0x20608 +0x53F3C +0x5625D
0x2060C +0x53F6E
0x20610 +0x53F7F
0x20614 +0x56283 +0x5632F +0x56337
0x20618 +0x5639C
0x2061C +0x53F62 +0x56327 +0x56362 +0x5636C +0x56378
0x20620 +0x53F5B +0x56320 +0x5635B
0x20624 +0x56319 +0x56354
)";
