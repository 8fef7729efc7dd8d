// The binding tables: defaults, look-ups, the binding rules, the mouse
// handler variables, key names and the host variables fed from the table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "morvane/binding/HostEdges.h"
#include "morvane/client/HotkeyHints.h"
#include "morvane/client/KeyDispatch.h"
#include "tests/morvane/client/KeyTestSupport.h"

namespace mrvn::testing {
namespace {

using KeyBindingTables = KeyTest;

// Short alias so the tables fit on a line. Any command missing from kBoundDefaults expects this
// value in both of its slots.
constexpr uint16_t U = kUnboundKey;

// The defaults as the binding screen's table lists them: every bound key, by
// command (primary, secondary); every other record is unbound.
const std::map<int32_t, std::pair<uint16_t, uint16_t>> kBoundDefaults = {
    {0, {0x41, 0x43}},   {1, {0x49, 0x42}},  {2, {0x50, U}},   {3, {0x4D, U}},   {4, {0x51, U}},      {5, {0x0D, U}},
    {6, {0x48, U}},      {7, {0x09, 0x100}}, {8, {0x78, U}},   {9, {0x79, U}},   {10, {0x7A, U}},     {11, {0x7B, U}},
    {12, {0x54, U}},     {13, {0x53, U}},    {14, {0x70, U}},  {15, {0x71, U}},  {16, {0x72, U}},     {17, {0x73, U}},
    {18, {0x74, U}},     {19, {0x75, U}},    {20, {0x76, U}},  {21, {0x77, U}},  {22, {0xC0, U}},     {23, {0x31, U}},
    {24, {0x32, U}},     {25, {0x33, U}},    {26, {0x34, U}},  {27, {0x60, U}},  {28, {0x61, U}},     {29, {0x62, U}},
    {30, {0x63, U}},     {31, {0x64, U}},    {32, {0x65, U}},  {33, {0x66, U}},  {35, {0x52, 0x102}}, {36, {0x10, U}},
    {37, {0x12, 0x101}}, {38, {0x20, U}},    {39, {0x103, U}}, {40, {0x104, U}}, {41, {0x4E, U}},     {42, {0x2C, U}},
    {43, {0x5A, U}},     {44, {0x57, U}},    {45, {0x56, U}},  {54, {0x4F, U}},  {55, {0x67, U}},     {56, {0x1B, U}},
    {64, {0x30, U}},     {65, {0x39, U}},    {66, {0x38, U}},  {68, {0x68, U}},  {90, {0x11, U}},
};

// The default table holds two records per command, in command order: the primary at index 2c and
// the secondary at 2c+1. The test checks each record against kBoundDefaults and checks that no key
// is a default of two records. It also checks that the live, staging and snapshot tables start as
// byte copies of the defaults.
TEST_F(KeyBindingTables, DefaultsHoldEveryCommandInOrderPrimaryFirst) {
    std::map<uint16_t, int> holders;
    for (int32_t c = 0; c < kCommandCount; ++c) {
        SCOPED_TRACE(c);
        // Record indices follow 2c and 2c+1. For example, command 5's primary is record 10, which
        // the look-up test below rewrites.
        const KeyBinding& primary = gDefaultKeyBindings[2 * c];
        const KeyBinding& secondary = gDefaultKeyBindings[2 * c + 1];
        EXPECT_EQ(primary.command, c);
        EXPECT_EQ(primary.slot, kPrimarySlot);
        EXPECT_EQ(secondary.command, c);
        EXPECT_EQ(secondary.slot, kSecondarySlot);
        // Commands with no entry, such as 34 or 46, expect U in both slots.
        const auto listed = kBoundDefaults.count(c) ? kBoundDefaults.at(c) : std::make_pair(U, U);
        EXPECT_EQ(primary.key, listed.first);
        EXPECT_EQ(secondary.key, listed.second);
        // Only bound keys are counted, so the many U records are not reported as duplicates.
        for (uint16_t key : {primary.key, secondary.key})
            if (key != U) ++holders[key];
    }
    for (auto [key, count] : holders) EXPECT_EQ(count, 1) << "key " << key << " is a default twice";
    // The tables never start from anything but the defaults.
    EXPECT_EQ(std::memcmp(gKeyBindings.data(), gDefaultKeyBindings.data(), sizeof gKeyBindings), 0);
    // The byte comparison covers command and slot as well as key, so an unchanged key with a moved
    // record would still fail.
    EXPECT_EQ(std::memcmp(gKeyBindingsStaging.data(), gDefaultKeyBindings.data(), sizeof gKeyBindings), 0);
    EXPECT_EQ(std::memcmp(gKeyBindingsSnapshot.data(), gDefaultKeyBindings.data(), sizeof gKeyBindings), 0);
}

// FindKeyBinding answers the index of the first record matching command and slot, or -1.
// GetBoundKey answers that record's key, or U when there is none. IsCommandKeyBound answers 1 only
// when the record exists and its key is not U.
TEST_F(KeyBindingTables, LookUpsTakeTheFirstMatchingRecordAndAnswerUnboundForNone) {
    // Record 10 (command 5, primary) now claims to be command 0's primary, after record 0.
    gKeyBindings[10].command = 0;
    // index is the expected record, or -1. key is the expected key, or U. bound is 1 or 0.
    struct Case {
        int32_t command, slot;
        int32_t index;
        uint32_t key, bound;
    };
    // Command 0 primary finds record 0 even though record 10 now matches too, because the first
    // match wins. Command 5 primary has lost its only record, so it gets -1. Command 34 primary
    // exists at 68 but holds U, so it reports not bound. Command 92 secondary is the last record,
    // 185. Command 93, command -1 and slot 2 match nothing.
    const Case cases[] = {
        {0, kPrimarySlot, 0, 0x41, 1},   {0, kSecondarySlot, 1, 0x43, 1},
        {5, kPrimarySlot, -1, U, 0},     {34, kPrimarySlot, 68, U, 0},
        {92, kSecondarySlot, 185, U, 0}, {93, kPrimarySlot, -1, U, 0},
        {-1, kPrimarySlot, -1, U, 0},    {1, 2, -1, U, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "command " << c.command << " slot " << c.slot);
        EXPECT_EQ(FindKeyBinding(c.command, c.slot), c.index);
        EXPECT_EQ(GetBoundKey(c.command, c.slot), c.key);
        EXPECT_EQ(IsCommandKeyBound(c.command, c.slot), c.bound);
    }
}

// ---- binding rules -----------------------------------------------------------

struct AssignCase {
    const char* what;
    int32_t command;
    uint32_t key;
    int32_t slot;
    // result is 1 when the key was assigned and 0 otherwise. error is the code written through the
    // pointer. It is 0 both on success and on refusals that carry no code, such as command 93 or a
    // missing record.
    int32_t result, error;
    // (command, slot, key) records that change; every other record stays.
    std::vector<std::tuple<int32_t, int32_t, uint16_t>> changes;
    // This is what the host key check answers. When it is false, a valid key is still refused with
    // kKeyNotAllowed.
    bool hostAccepts = true;
    // These are the answers of the two host wheel checks. The cases show that a wheel key is
    // accepted when either answer is non-zero (1,0 or 0,1) and refused with kWheelBindingRefused
    // when both are 0.
    int32_t wheel420E0 = 1, wheel42090 = 0;
    // Renaming the record to an out-of-range command makes look-ups miss it without shrinking the
    // table.
    int32_t removeRecordOf = -1;   // command whose record in `slot` is made to vanish first
};

// Each case starts from freshly allocated tables. It runs AssignKeyToCommand and compares every
// record's key with the defaults plus the listed changes. Assigning a key already held elsewhere
// takes it from the holder, which is left unbound. That holder may be another command or the same
// command's other slot.
TEST_F(KeyBindingTables, BindingRules) {
    // The wheel cases show that the default holders of kWheelUpKey and kWheelDownKey are commands
    // 39 and 40, since those records are cleared. Print Screen is accepted only on command 42, and
    // moving it clears 42's own primary. In the last case, 0x41 stays with command 0, because
    // nothing changes when the target record is missing.
    const AssignCase cases[] = {
        {"a free key", 3, 0x4B, kPrimarySlot, 1, 0, {{3, kPrimarySlot, 0x4B}}},
        {"the secondary slot", 3, 0x4B, kSecondarySlot, 1, 0, {{3, kSecondarySlot, 0x4B}}},
        {"a key another command holds moves",
         3,
         0x41,
         kPrimarySlot,
         1,
         0,
         {{0, kPrimarySlot, U}, {3, kPrimarySlot, 0x41}}},
        {"a key the same command's other slot holds moves",
         0,
         0x43,
         kPrimarySlot,
         1,
         0,
         {{0, kSecondarySlot, U}, {0, kPrimarySlot, 0x43}}},
        {"command 93", 93, 0x4B, kPrimarySlot, 0, 0, {}},
        {"a negative command", -1, 0x4B, kPrimarySlot, 0, 0, {}},
        {"the menu command", 56, 0x4B, kPrimarySlot, 0, 0, {}},
        {"a key the host refuses", 3, 0x4B, kPrimarySlot, 0, kKeyNotAllowed, {}, false},
        {"a key no record may hold", 3, 0x105, kPrimarySlot, 0, kKeyNotAllowed, {}},
        {"unbound is not a key", 3, U, kPrimarySlot, 0, kKeyNotAllowed, {}},
        {"the wheel on a press-only command",
         3,
         kWheelUpKey,
         kPrimarySlot,
         1,
         0,
         {{39, kPrimarySlot, U}, {3, kPrimarySlot, kWheelUpKey}}},
        {"the wheel when only the second host check answers",
         3,
         kWheelDownKey,
         kPrimarySlot,
         1,
         0,
         {{40, kPrimarySlot, U}, {3, kPrimarySlot, kWheelDownKey}},
         true,
         0,
         1},
        {"the wheel without a host wheel", 3, kWheelUpKey, kPrimarySlot, 0, kWheelBindingRefused, {}, true, 0, 0},
        {"the wheel on a command with a release", 36, kWheelUpKey, kPrimarySlot, 0, kWheelBindingRefused, {}},
        {"Print Screen on a command with a press", 3, kPrintScreenKey, kPrimarySlot, 0, kKeyNotAllowed, {}},
        {"Print Screen on the release-only command",
         42,
         kPrintScreenKey,
         kSecondarySlot,
         1,
         0,
         {{42, kPrimarySlot, U}, {42, kSecondarySlot, kPrintScreenKey}}},
        {"no record for the slot", 3, 0x41, kPrimarySlot, 0, 0, {}, true, 1, 0, 3},
    };
    for (const AssignCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Reallocating resets the live table to the defaults, so one case's moves never leak into
        // the next.
        AllocateKeyBindingTables();
        // AssignKeyToCommand takes no slot argument. It uses the slot in this global.
        gCurrentBindingSlot = c.slot;
        if (c.removeRecordOf >= 0) Live(c.removeRecordOf, c.slot).command = 99;
        auto& check =
            MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_Off38CD0, [&](uint32_t) { return c.hostAccepts ? 1 : 0; });
        MRVN_STAND_IN(world(), D2CLIENT_Off420E0, [&] { return c.wheel420E0; });
        MRVN_STAND_IN(world(), D2CLIENT_Off42090, [&] { return c.wheel42090; });
        // Expected keys are applied by (command, slot) match rather than by index, so the
        // removed-record case still finds nothing to change.
        KeyBindingTable expected = gKeyBindings;
        for (auto [command, slot, key] : c.changes) {
            for (KeyBinding& record : expected)
                if (record.command == command && record.slot == slot) record.key = key;
        }
        // The value -7 is never a real result code. Its replacement shows the error word is
        // written on every path, including success, where it becomes 0.
        int32_t error = -7;
        EXPECT_EQ(AssignKeyToCommand(c.command, c.key, &error), c.result);
        EXPECT_EQ(error, c.error);
        for (int32_t i = 0; i < kKeyBindingCount; ++i)
            EXPECT_EQ(gKeyBindings[i].key, expected[i].key) << "record " << i;
        // The key passed to the host check is verified only for accepted assignments. For refused
        // ones the check may not be reached at all.
        if (c.result == 1) {
            EXPECT_EQ(check.last()[0], c.key) << "the host checked the key";
        }
    }
}

TEST_F(KeyBindingTables, UnbindResetAndStaging) {
    // UnbindCurrentSlot clears the record in the slot held by gCurrentBindingSlot, so command 0
    // loses only its secondary key 0x43.
    gCurrentBindingSlot = kSecondarySlot;
    UnbindCurrentSlot(0);
    UnbindCurrentSlot(93);   // no record: nothing happens
    EXPECT_EQ(GetBoundKey(0, kSecondarySlot), U);
    EXPECT_EQ(GetBoundKey(0, kPrimarySlot), 0x41u);

    // The staging table is edited directly. ApplyStagedKeyBindings must copy it into the live
    // table for GetBoundKey to see 0x5A.
    gKeyBindingsStaging[0].key = 0x5A;
    ApplyStagedKeyBindings();
    EXPECT_EQ(GetBoundKey(0, kPrimarySlot), 0x5Au);

    UnbindAll();
    // Clearing this handler shows the reset rebuilds the mouse handlers rather than only copying
    // keys back.
    HostVariable<void (*)()>(D2CLIENT_WheelUpHandler) = nullptr;
    ResetKeyBindingsToDefaults();
    EXPECT_EQ(std::memcmp(gKeyBindings.data(), gDefaultKeyBindings.data(), sizeof gKeyBindings), 0);
    EXPECT_EQ(HostVariable<void (*)()>(D2CLIENT_WheelUpHandler), &D2CLIENT_Off3A8E0) << "the handlers were rebuilt";
}

// ---- mouse handler variables ----------------------------------------------------

TEST_F(KeyBindingTables, MouseHandlersFollowTheLiveTable) {
    using Handler = void (*)();
    // Each entry pairs a label with the accessor for one host handler variable. The expected map
    // below is keyed by the same labels.
    const std::pair<const char*, const uintptr_t* (*)()> variables[] = {
        {"wheel up", D2CLIENT_WheelUpHandler},
        {"wheel down", D2CLIENT_WheelDownHandler},
        {"middle down", D2CLIENT_MiddleButtonDownHandler},
        {"middle up", D2CLIENT_MiddleButtonUpHandler},
        {"button 4 down", D2CLIENT_Button4DownHandler},
        {"button 4 up", D2CLIENT_Button4UpHandler},
        {"button 5 down", D2CLIENT_Button5DownHandler},
        {"button 5 up", D2CLIENT_Button5UpHandler},
    };
    // Every cell is filled with a non-null sentinel. Any cell the rebuild does not write would
    // then fail the comparison.
    for (auto [name, cell] : variables) HostVariable<Handler>(cell) = reinterpret_cast<Handler>(0xBAD);
    // Starting from an all-unbound table means only the binds below can feed a handler.
    UnbindAll();
    Bind(0, kPrimarySlot, kMiddleButtonKey);    // overwritten by the later record below
    // Command 34 is bound after command 0 to the same key. The expected middle handlers come from
    // 34, so the later record in table order wins.
    Bind(34, kPrimarySlot, kMiddleButtonKey);   // press and release
    Bind(37, kSecondarySlot, kButton4Key);
    Bind(1, kPrimarySlot, kButton5Key);    // press only: no release handler
    Bind(36, kPrimarySlot, kWheelUpKey);   // has a release: the wheel gets nothing
    Bind(38, kSecondarySlot, kWheelDownKey);
    Bind(2, kPrimarySlot, 0xE0);   // 0xE0..0xFF are no mouse keys
    Bind(4, kPrimarySlot, 0xFF);
    // The rebuild scans the live table once and fills every handler variable. A mouse key on a
    // command without a release leaves the up handler null (button 5). The wheel gets no handler
    // when its command has a release (36).
    RebuildMouseKeyHandlers();

    const std::map<std::string, Handler> expected = {
        {"wheel up", nullptr},
        {"wheel down", &D2CLIENT_Off3A900},
        {"middle down", &D2CLIENT_Off3AE40},
        {"middle up", &D2CLIENT_Off3ADF0},
        {"button 4 down", &D2CLIENT_Off3B230},
        {"button 4 up", &D2CLIENT_Off3AEA0},
        {"button 5 down", &D2CLIENT_Off3C2A0},
        {"button 5 up", nullptr},
    };
    for (auto [name, cell] : variables) EXPECT_EQ(HostVariable<Handler>(cell), expected.at(name)) << name;

    UnbindAll();
    // After UnbindAll every variable must end up null, including ones set by the previous rebuild,
    // so the rebuild also clears.
    RebuildMouseKeyHandlers();
    for (auto [name, cell] : variables) EXPECT_EQ(HostVariable<Handler>(cell), nullptr) << name << " was cleared";
}

// ---- names --------------------------------------------------------------------

// The host's string `id` as the world answers it.
std::u16string HostText(int32_t id) {
    // The text is "s" followed by the decimal id, so each id has a distinct text. For example,
    // 3762 gives u"s3762".
    const std::string digits = std::to_string(id);
    return u"s" + std::u16string(digits.begin(), digits.end());
}

class KeyNames : public KeyTest {
protected:
    void SetUp() override {
        KeyTest::SetUp();
        // The strings loaded span 3700 to 3999. That covers 3762 and every hexadecimal id in the
        // cases, from 0xEB3 (3763) to 0xF4A (3914).
        for (int32_t id = 3700; id < 4000; ++id) world().SetString(id, HostText(id));
    }
    // What the name of `key` reads, bound as command 0's primary key.
    static std::u16string NameOf(uint32_t key, bool shortName) {
        // The name is read through command 0's primary record, so each call rebinds that record
        // before asking for the name.
        Bind(0, kPrimarySlot, static_cast<uint16_t>(key));
        const char16_t* text = shortName ? GetShortKeyName(0, kPrimarySlot) : GetKeyName(0, kPrimarySlot);
        // The returned pointer is copied into a string at once, before the next Bind can change
        // what it names.
        return text;
    }
};

// Expected: a host string id, or -1 with the key's low byte as a character.
struct NameCase {
    uint32_t key;
    // A host string id, or -1 for keys named by their own low byte.
    int32_t string;
};

std::u16string Expected(const NameCase& c) {
    // For example, key 0x105 with -1 expects the single character 0x05, and 0x41 with -1 expects
    // u"A".
    return c.string >= 0 ? HostText(c.string) : std::u16string(1, static_cast<char16_t>(c.key & 0xFF));
}

// Each range is pinned at both ends, with a neighbour on each side. Keys 1 to 4 map to 0xEB3 to
// 0xEB6 in step, and 5 to 7 fall back to the low byte. 0x100 shares key 4's string 0xEB6, 0x101 to
// 0x104 run 0xEB7 to 0xEBA, and 0x105 falls back. The unbound key 0xFFFF reads string 3762.
TEST_F(KeyNames, EveryRangeEdge) {
    const NameCase cases[] = {
        {0xFFFF, 3762}, {1, 0xEB3},   {4, 0xEB6},   {5, -1},        {7, -1},        {8, 0xECE},     {9, 0xECF},
        {10, -1},       {12, 0xED0},  {13, 0xED1},  {14, -1},       {16, 0xED2},    {20, 0xED6},    {21, 0xEBB},
        {22, -1},       {23, 0xEBC},  {25, 0xEBE},  {26, -1},       {27, 0xEBF},    {31, 0xEC3},    {32, 0xED7},
        {36, 0xEDB},    {37, 0xEC4},  {41, 0xEC8},  {42, 0xEDC},    {43, 0xEC9},    {44, 0xEDD},    {47, 0xEE0},
        {48, -1},       {0x41, -1},   {90, -1},     {91, 0xECA},    {93, 0xECC},    {94, -1},       {95, -1},
        {96, 0xEE1},    {135, 0xF08}, {136, -1},    {143, -1},      {144, 0xECD},   {145, 0xF09},   {146, -1},
        {185, -1},      {186, 0xF0A}, {192, 0xF10}, {193, -1},      {218, -1},      {219, 0xF11},   {222, 0xF14},
        {223, -1},      {0xE0, -1},   {0xFE, -1},   {0x100, 0xEB6}, {0x101, 0xEB7}, {0x104, 0xEBA}, {0x105, -1},
    };
    for (const NameCase& c : cases) EXPECT_EQ(NameOf(c.key, false), Expected(c)) << "key " << c.key;
}

// Some keys have a short string of their own; for example, 8 gives 0xF2C where its long name is
// 0xECE. Others fall back to the long name, as 9 gives 0xECF in both. Keys with neither fall back
// to the low byte.
TEST_F(KeyNames, ShortNamesAndTheirFallBack) {
    const NameCase cases[] = {
        {8, 0xF2C},   {9, 0xECF},   {16, 0xF2F},    {17, 0xF30},  {18, 0xED4},  {27, 0xF1E},    {28, 0xEC0},
        {32, 0xED7},  {33, 0xF34},  {34, 0xF35},    {35, 0xEDA},  {44, 0xF37},  {45, 0xF38},    {46, 0xF39},
        {47, 0xEE0},  {95, -1},     {96, 0xF3B},    {107, 0xF46}, {108, 0xF48}, {109, 0xF47},   {110, 0xEEF},
        {111, 0xF49}, {112, 0xEF1}, {143, -1},      {144, 0xF2B}, {145, 0xF4A}, {0x100, 0xF15}, {0x104, 0xF19},
        {0x105, -1},  {0x41, -1},   {0xFFFF, 3762},
    };
    for (const NameCase& c : cases) EXPECT_EQ(NameOf(c.key, true), Expected(c)) << "key " << c.key;
}

// The short name of the primary key is drawn, or the secondary's when the primary is U; nothing is
// drawn when both are unbound. The x position stays at 100 for width 13 and moves left by width
// minus 13 above that: 20 gives 93 and 14 gives 99.
TEST_F(KeyNames, PanelButtonsShowTheShortNameOfTheFirstBoundKey) {
    struct Case {
        const char* what;
        uint16_t primary, secondary;
        int32_t width;
        // The expected text; empty means nothing is drawn.
        std::u16string drawn;   // empty: nothing drawn
        int32_t x;
    };
    const Case cases[] = {
        {"primary", 0x41, 0x42, 13, u"A", 100},
        {"primary wider than the label", 0x41, U, 20, u"A", 93},
        {"secondary when the primary is unbound", U, 8, 14, HostText(0xF2C), 99},
        {"nothing bound", U, U, 5, u"", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bind(12, kPrimarySlot, c.primary);
        Bind(12, kSecondarySlot, c.secondary);
        MRVN_STAND_IN(world(), D2WIN_GetTextWidth, [&](const char16_t*) { return c.width; });
        std::vector<std::u16string> texts;
        auto& draw =
            MRVN_STAND_IN(world(), D2WIN_DrawText,
                          [&](const char16_t* text, int32_t, int32_t, int32_t, int32_t) { texts.push_back(text); });
        // The arguments 100, 200 and 4 come back as draw arguments 1 to 3, with x possibly shifted
        // by the width.
        DrawCommandKeyNames(12, 100, 200, 4);
        if (c.drawn.empty()) {
            EXPECT_TRUE(draw.calls().empty());
            continue;
        }
        ASSERT_EQ(draw.calls().size(), 1u);
        EXPECT_EQ(texts[0], c.drawn);
        EXPECT_EQ(draw.last()[1], static_cast<uint32_t>(c.x));
        EXPECT_EQ(draw.last()[2], 200u);
        EXPECT_EQ(draw.last()[3], 4u);
    }
}

TEST_F(KeyNames, HotkeyHintsAppendEveryBoundKeyInABoundedBuffer) {
    world().SetString(4177, u"Map");
    world().SetString(4179, u"Run");
    world().SetString(5000, u"Tip");
    // At 250 characters this string is longer than the hint buffer.
    world().SetString(5001, std::u16string(250, u'x'));
    HostVariable<int32_t>(D2CLIENT_ScreenWidth) = 800;
    HostVariable<int32_t>(D2CLIENT_ScreenHeight) = 600;
    MRVN_STAND_IN(world(), D2WIN_GetTextWidth, [](const char16_t*) { return 40; });
    std::vector<std::u16string> texts;
    auto& draw = MRVN_STAND_IN(world(), D2WIN_DrawText, [&](const char16_t* text, int32_t, int32_t, int32_t, int32_t) {
        texts.push_back(text);
    });
    auto& draw10085 =
        MRVN_STAND_IN(world(), D2WIN_Ord10085,
                      [&](const char16_t* text, int32_t, int32_t, int32_t, int32_t) { texts.push_back(text); });

    Bind(88, kPrimarySlot, 0x41);
    Bind(88, kSecondarySlot, 9);
    // The hint text is followed by " (name)" for each bound key, primary then secondary. 0x41
    // reads "A", and 9 reads host string 0xECF.
    EXPECT_EQ(std::u16string(MrvnEdge_FormatHotkeyHintCommand88(5000)), u"Tip (A) (" + HostText(0xECF) + u")");
    Bind(88, kPrimarySlot, U);
    EXPECT_EQ(std::u16string(MrvnEdge_FormatHotkeyHintCommand88(5000)), u"Tip (" + HostText(0xECF) + u")");
    const std::u16string cut = MrvnEdge_FormatHotkeyHintCommand88(5001);
    // Truncation keeps kHotkeyHintLength - 1 characters of the text and appends no key names.
    EXPECT_EQ(cut, std::u16string(kHotkeyHintLength - 1, u'x'));

    MrvnEdge_DrawHotkeyHintCommand6();   // command 6: H
    ASSERT_EQ(draw.calls().size(), 1u);
    EXPECT_EQ(texts.back(), u"Map (H)");
    // With text width 40 on an 800 by 600 screen, the hint lands at x 722 and y 403, with both
    // trailing arguments 0.
    EXPECT_EQ(draw.last(), (std::vector<uint32_t>{draw.last()[0], 800 - 58 - 20, 600 - 197, 0, 0}));

    // Clearing command 35's default secondary leaves only its primary in the hint.
    Bind(35, kSecondarySlot, U);
    MrvnEdge_DrawHotkeyHintCommand35();   // command 35: R
    ASSERT_EQ(draw10085.calls().size(), 1u);
    EXPECT_EQ(texts.back(), u"Run (R)");
    // This hint goes through D2WIN_Ord10085, not DrawText, at x 255 and y 577, with a last
    // argument of 1.
    EXPECT_EQ(draw10085.last(), (std::vector<uint32_t>{draw10085.last()[0], 400 - 145, 600 - 23, 0, 1}));
}

// ---- host variables fed from the table --------------------------------------------

TEST_F(KeyBindingTables, HoldFlagFollowsCommand36sKeys) {
    // The flag is 1 when any bound key of command 36 is down by its asynchronous state. An unbound
    // slot never counts.
    struct Case {
        uint16_t primary, secondary;
        bool primaryDown, secondaryDown;
        int32_t flag;
    };
    const Case cases[] = {
        {0x10, 0x11, true, false, 1}, {0x10, 0x11, false, true, 1}, {0x10, 0x11, false, false, 0},
        {U, 0x11, false, true, 1},    {U, U, false, false, 0},      {0x10, U, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.primaryDown << c.secondaryDown << " " << c.primary << "/" << c.secondary);
        Bind(36, kPrimarySlot, c.primary);
        Bind(36, kSecondarySlot, c.secondary);
        sim::SetAsyncKeyState(0x10, c.primaryDown ? sim::kKeyDown : 0);
        sim::SetAsyncKeyState(0x11, c.secondaryDown ? sim::kKeyDown : 0);
        sim::SetKeyState(0x10, sim::kKeyDown);   // the message-queue state is not the one asked
        // Seeding 7 shows the flag is written as 0 or 1 on every call, not only when it changes.
        HostVariable<int32_t>(D2CLIENT_Off11C3F0) = 7;
        MrvnEdge_UpdateHoldCommandState();
        // The case with 0x10 primary, U secondary and expected flag 0 shows the message-queue
        // state set above is ignored.
        EXPECT_EQ(HostVariable<int32_t>(D2CLIENT_Off11C3F0), c.flag);
    }
}

// In these cases either both slots reach the host variables or neither does. Keys 0x01 to 0xDF are
// copied. 0xE0, 0xFE, unbound and mouse keys leave the sentinel in place.
TEST_F(KeyBindingTables, Command38KeysReachTheHostOnlyWhenTheyAreKeyboardKeys) {
    struct Case {
        uint16_t primary, secondary;
        uint32_t primaryVariable, secondaryVariable;
    };
    // This sentinel is seeded before each call so an untouched variable is visible.
    constexpr uint32_t kBefore = 0x5555;
    const Case cases[] = {
        {0x20, 0x41, 0x20, 0x41},
        {0xDF, 0x01, 0xDF, 0x01},
        {0xE0, 0xFE, kBefore, kBefore},
        {U, kMiddleButtonKey, kBefore, kBefore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.primary << "/" << c.secondary);
        Bind(38, kPrimarySlot, c.primary);
        Bind(38, kSecondarySlot, c.secondary);
        HostVariable<uint32_t>(D2CLIENT_OffDE85C) = kBefore;
        HostVariable<uint32_t>(D2CLIENT_OffDE868) = kBefore;
        MrvnEdge_CopyCommand38Keys();
        EXPECT_EQ(HostVariable<uint32_t>(D2CLIENT_OffDE85C), c.primaryVariable);
        EXPECT_EQ(HostVariable<uint32_t>(D2CLIENT_OffDE868), c.secondaryVariable);
    }
}

}   // namespace
}   // namespace mrvn::testing
