// The chat commands the client answers itself, and what it hands on to the
// host's submit routine.
#include "morvane/client/ClientChatCommands.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/client/KeyFiles.h"
#include "morvane/core/Settings.h"
#include "morvane/top/PatchTable.h"
#include "simhost/SimHost.h"
#include "tests/morvane/client/KeyTestSupport.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/SimClient.h"

namespace mrvn::testing {
namespace {

using Printed = std::vector<std::pair<int, std::string>>;
using Handler = void (*)();

// The host's record of a typed line: three bytes, then the text.
std::vector<uint8_t> Record(const std::string& text) {
    // The record's header bytes come first, then the text and a terminating zero; the handler
    // reads the text after those three bytes.
    std::vector<uint8_t> record = {0x15, 0x01, 0x00};
    record.insert(record.end(), text.begin(), text.end());
    record.push_back(0);
    return record;
}

// Each test gets a temporary root with "game/" and "save/" folders. The host's path, folder, file
// and registry routines are stood in so that key files land there and the registry answer comes
// from registry_. The host's submit routine always returns 0x5B, so a handed-on line can be told
// apart from one the client answered, which yields 0.
class ClientChatCommands : public KeyTest {
protected:
    void SetUp() override {
        KeyTest::SetUp();
        char pattern[] = "/tmp/mrvn-chatcmd-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Both paths end in a slash, so Character() and Global() can append a file name directly.
        game_ = root_ + "/game/";
        save_ = root_ + "/save/";
        mkdir(game_.c_str(), 0755);
        mkdir(save_.c_str(), 0755);
        SetHostText(D2CLIENT_PlayerName, "Alice");
        SetHostText(D2CLIENT_SaveSubFolder, "");
        // snprintf cuts save_ to the size the caller gives, so the host buffer is always
        // terminated.
        MRVN_STAND_IN(world(), FOG_GetSavePath, [this](char* buffer, int32_t size) {
            std::snprintf(buffer, static_cast<size_t>(size), "%s", save_.c_str());
        });
        MRVN_STAND_IN(world(), FOG_GetGamePath, [this](char* buffer, int32_t size) {
            std::snprintf(buffer, static_cast<size_t>(size), "%s", game_.c_str());
        });
        // Reports success when the folder is made or already exists, so saving twice over the same
        // tree does not fail.
        MRVN_STAND_IN(world(), FOG_CreateDirectory, [](const char* path) {
            return mkdir(sim::LocalPath(path).c_str(), 0755) == 0 || errno == EEXIST ? 1 : 0;
        });
        MRVN_STAND_IN(world(), FOG_OpenFile,
                      [](const char* path, uint32_t access, uint32_t, void*, uint32_t creation, uint32_t, void*) {
                          return sim::OpenFile(path, access, creation);
                      });
        MRVN_STAND_IN(world(), STORM_RegLoadString,
                      [this](const char*, const char*, uint32_t, char* buffer, uint32_t size) -> int32_t {
                          // A null registry_ plays a missing value: returning 0 is what makes the
                          // command print "(Not Found)".
                          if (registry_ == nullptr) return 0;
                          std::snprintf(buffer, size, "%s", registry_);
                          return 1;
                      });
        // The pointer is kept so each test can count and inspect the calls that reach the host's
        // submit routine.
        submit_ = &MRVN_STAND_IN_BRIDGED(world(), D2CLIENT_SubmitChatMessage, [](const uint8_t*) { return 0x5B; });
        world().client();
        // The save path setting is global and the cases overwrite it, so its value is kept here
        // for TearDown.
        savePath_ = gSettings.other.save_path.value;
    }
    void TearDown() override {
        // Restored before the folders go, so no later test sees a setting pointing into a removed
        // tree.
        gSettings.other.save_path.value = savePath_;
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
        KeyTest::TearDown();
    }

    Printed TakePrinted() {
        Printed printed;
        // Every printed message in order, as (colour, text); clearing the draws afterwards means
        // each check sees only what the last call printed.
        for (const DrawCall& d : world().client().DrawsOf(DrawCall::PrintedMessage))
            printed.push_back({d.colour, std::string(d.text())});
        world().client().ClearDraws();
        return printed;
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // "<missing>" keeps an absent file distinct from an empty one in the expectations.
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
    }
    std::string Character() const { return save_ + "Alice.key"; }
    std::string Global() const { return game_ + "default_mrvn.key"; }
    static std::string GlobalFile(const KeyBindingTable& table) {
        // A six-byte header, then the table's raw bytes; sizeof on the array covers every binding.
        return std::string("WS%\0\x7A\x04", 6) + std::string(reinterpret_cast<const char*>(table.data()), sizeof table);
    }
    static std::string CharacterFile(const KeyBindingTable& table) {
        // The per-character file differs only in its two-byte header.
        return std::string("%\0", 2) + std::string(reinterpret_cast<const char*>(table.data()), sizeof table);
    }

    std::string root_, game_, save_, savePath_;
    const char* registry_ = nullptr;
    StandIn* submit_ = nullptr;
};

TEST_F(ClientChatCommands, SavePathAndWhatIsHandedOn) {
    struct Case {
        const char* what;
        std::string text;
        const char* registry;   // nullptr: no value
        const char* setting;
        Printed printed;
        bool submitted;
    };
    // Only ".savepath" in lower case, as the first word and followed by the end or a blank, is
    // answered; capitals, a longer word or a leading blank go to the host unchanged.
    const Case cases[] = {
        {"a value and a setting",
         ".savepath",
         "C:\\Saves\\100%d%s",
         "D:\\Mod Saves\\",
         {{7, "Old path: C:\\Saves\\100%d%s"}, {8, "New Path: D:\\Mod Saves\\"}},
         false},
        {"a value, no setting", ".savepath", "C:\\Saves", "", {{7, "Old path: C:\\Saves"}}, false},
        {"no value, a setting", ".savepath", nullptr, "D:\\Mod", {{7, "Old path: (Not Found)"}}, false},
        {"more words", ".savepath more words", "C:\\S", "", {{7, "Old path: C:\\S"}}, false},
        {"capitals are chat", ".SAVEPATH", "C:\\S", "", {}, true},
        {"a longer word is chat", ".savepathx", "C:\\S", "", {}, true},
        {"a blank first is chat", " .savepath", "C:\\S", "", {}, true},
        {"other text", "hello there", "C:\\S", "", {}, true},
        {"an empty line", "", "C:\\S", "", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        registry_ = c.registry;
        // An empty setting prints no "New Path" line, as the second and fourth cases show.
        gSettings.other.save_path.value = c.setting;
        // Clearing the calls lets each case check that the registry was read exactly once.
        world().ClearCalls();
        std::vector<uint8_t> record = Record(c.text);

        // The result is 0 when the client answered the line, otherwise whatever the host's routine
        // returned.
        const uint32_t result = ::HandleClientChatCommand(record.data());

        EXPECT_EQ(TakePrinted(), c.printed);
        if (c.submitted) {
            ASSERT_EQ(submit_->calls().size(), 1u);
            // The host receives the very record pointer it was given, not a rebuilt record.
            EXPECT_EQ(submit_->last(), (std::vector<uint32_t>{ToWord(record.data())}));
            EXPECT_EQ(result, 0x5Bu) << "the host's result is passed back";
        } else {
            EXPECT_TRUE(submit_->calls().empty());
            EXPECT_EQ(result, 0u);
            // The registry read names the key and value, passes 0 as the third argument and offers
            // a 1024-byte buffer.
            const auto& load = world().Calls(acc::STORM_RegLoadString).calls();
            ASSERT_EQ(load.size(), 1u);
            EXPECT_STREQ(reinterpret_cast<const char*>(load[0][0]), "Diablo II");
            EXPECT_STREQ(reinterpret_cast<const char*>(load[0][1]), "Save Path");
            EXPECT_EQ(load[0][2], 0u);
            EXPECT_EQ(load[0][4], 1024u);
        }
    }
    world().ClearCalls();
    // With no record there is nothing to inspect, so it is passed on and the host's result comes
    // back.
    EXPECT_EQ(::HandleClientChatCommand(nullptr), 0x5Bu);
    EXPECT_EQ(submit_->last(), (std::vector<uint32_t>{0})) << "a null record goes straight to the host";
}

// A registry value that fills the whole buffer, unterminated, is cut to the line.
TEST_F(ClientChatCommands, AnUnterminatedRegistryValueIsCut) {
    // Fills every byte of the buffer and leaves no terminator, the worst a registry read can
    // return.
    MRVN_STAND_IN(world(), STORM_RegLoadString, [](const char*, const char*, uint32_t, char* buffer, uint32_t size) {
        std::memset(buffer, 'p', size);
        return 1;
    });
    gSettings.other.save_path.value = "";
    std::vector<uint8_t> record = Record(".savepath");
    ::HandleClientChatCommand(record.data());
    // The printed line is cut to 151 characters: "Old path: " takes 10, leaving 141 of the value.
    EXPECT_EQ(TakePrinted(), (Printed{{7, "Old path: " + std::string(141, 'p')}}));
}

// The word is read no further than the longest command and one character:
// a record that ends at an unreadable page is still answered.
TEST_F(ClientChatCommands, TheCommandWordIsReadWithinItsLength) {
    // Two pages, the second made unreadable, so any read past the first page faults.
    const long page = sysconf(_SC_PAGESIZE);
    auto* area = static_cast<uint8_t*>(
        mmap(nullptr, static_cast<size_t>(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(area + page, static_cast<size_t>(page), PROT_NONE), 0);
    // ".savehotkeysx" is the longest command plus one character, so the 'x' must be read to reject
    // it; ".savepath" with trailing blanks must be matched without reaching the guard.
    for (const char* text : {".savehotkeysx", ".savepath    "}) {
        // The text ends exactly at the page boundary with no terminator.
        uint8_t* record = area + page - 3 - std::strlen(text);   // no terminator before the guard page
        std::memcpy(record + 3, text, std::strlen(text));
        world().ClearCalls();
        ::HandleClientChatCommand(record);
        // text[5] is 'h' only for ".savehotkeysx", which is not a command and so is submitted;
        // ".savepath    " is answered.
        EXPECT_EQ(submit_->calls().size(), text[5] == 'h' ? 1u : 0u) << text;
        TakePrinted();
    }
    munmap(area, static_cast<size_t>(2 * page));
}

TEST_F(ClientChatCommands, HotkeyFiles) {
    // Live bindings differ from the defaults in entry 5, so a save writes something recognisable.
    KeyBindingTable live = gDefaultKeyBindings;
    live[5].key = 0x4B;
    KeyBindingTable file = gDefaultKeyBindings;
    // The file's table moves the wheel-down key to command 38's secondary slot and changes entry
    // 7, so a load is visible both in the table and in the rebuilt mouse handlers.
    for (KeyBinding& record : file)
        if (record.key == kWheelDownKey) record.key = kUnboundKey;
    for (KeyBinding& record : file)
        if (record.command == 38 && record.slot == kSecondarySlot) record.key = kWheelDownKey;
    file[7].key = 0x4C;

    struct Case {
        const char* what;
        const char* text;
        bool globalFile;   // "default_mrvn.key" present before
        Printed printed;
        const KeyBindingTable* liveAfter;
        const KeyBindingTable* filesAfter;   // nullptr: neither file written
    };
    const Case cases[] = {
        {"save", ".savehotkeys", false, {{7, "Hotkeys saved"}}, &live, &live},
        {"save over an older file", ".savehotkeys now", true, {{7, "Hotkeys saved"}}, &live, &live},
        {"load", ".loadhotkeys", true, {{7, "Hotkeys loaded"}}, &file, &file},
        {"load without the file",
         ".loadhotkeys",
         false,
         {{1, "Could not load hotkeys, default_mrvn.key file was not found"},
          {1, "Make sure you've saved your hotkeys with .savehotkeys before trying to load"}},
         &live,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files may be absent; remove's result is not needed, each case just starts with
        // neither.
        std::remove(Character().c_str());
        std::remove(Global().c_str());
        if (c.globalFile) std::ofstream(Global(), std::ios::binary) << GlobalFile(file);
        gKeyBindings = live;
        // A marker value that only a rebuild of the mouse handlers replaces.
        HostVariable<Handler>(D2CLIENT_WheelDownHandler) = reinterpret_cast<Handler>(0xBAD);
        world().ClearCalls();
        std::vector<uint8_t> record = Record(c.text);

        EXPECT_EQ(::HandleClientChatCommand(record.data()), 0u);

        EXPECT_EQ(TakePrinted(), c.printed);
        EXPECT_TRUE(submit_->calls().empty());
        // Compared byte for byte over the whole table, not entry by entry.
        EXPECT_EQ(std::memcmp(gKeyBindings.data(), c.liveAfter->data(), sizeof gKeyBindings), 0);
        if (c.filesAfter != nullptr) {
            EXPECT_EQ(Contents(Character()), CharacterFile(*c.filesAfter));
            EXPECT_EQ(Contents(Global()), GlobalFile(*c.filesAfter));
        } else {
            EXPECT_EQ(Contents(Character()), "<missing>");
            EXPECT_EQ(Contents(Global()), "<missing>");
        }
        // Only the load case expects the file's table live afterwards, and only it should rebuild
        // the handlers.
        const bool loaded = c.liveAfter == &file;
        EXPECT_EQ(HostVariable<Handler>(D2CLIENT_WheelDownHandler),
                  loaded ? &D2CLIENT_Off3A900 : reinterpret_cast<Handler>(0xBAD))
            << "the mouse handlers are rebuilt after a load only";
    }
}

// The host's submit call with the record in esi: a command is answered there,
// anything else reaches the host's routine with the same record.
TEST_F(ClientChatCommands, TheHostsSubmitCallReachesTheCommands) {
    // The patch table must be applied so the submit site in D2Client is retargeted to the client's
    // bridge.
    LoadGameModules();
    ASSERT_EQ(ApplyPatchTable(), 1);
    uint8_t* site = static_cast<uint8_t*>(gModuleTable[kD2Client].handle) + 0x70B76;
    registry_ = "C:\\Saves";
    gSettings.other.save_path.value = "";
    for (const char* text : {".savepath", "hello"}) {
        SCOPED_TRACE(text);
        world().ClearCalls();
        std::vector<uint8_t> record = Record(text);
        // Distinct marker values let the test check that the callee-saved registers come back
        // unchanged.
        const sim::Regs in{.eax = 0xA1A1,
                           .ecx = 0xC1C1,
                           .edx = 0xD2D2,
                           .ebx = 0xB0B0,
                           .esi = ToWord(record.data()),
                           .edi = 0xD1D1,
                           .ebp = 0xE0E0};
        const sim::CallOutcome out = sim::CallWithRegisters(WrapHostCallAt(site, {}), in, {}, 4);
        // The call removes no stack bytes, as the host's caller expects.
        EXPECT_EQ(out.bytesRemoved, 0);
        EXPECT_EQ(out.regs.ebx, in.ebx);
        EXPECT_EQ(out.regs.esi, in.esi);
        EXPECT_EQ(out.regs.edi, in.edi);
        EXPECT_EQ(out.regs.ebp, in.ebp);
        // ".savepath" is answered by the client; "hello" must reach the host's routine with the
        // same record.
        const bool command = text[0] == '.';
        EXPECT_EQ(TakePrinted(), (command ? Printed{{7, "Old path: C:\\Saves"}} : Printed{}));
        if (command) {
            EXPECT_TRUE(submit_->calls().empty());
        } else {
            ASSERT_EQ(submit_->calls().size(), 1u);
            EXPECT_EQ(submit_->last(), (std::vector<uint32_t>{ToWord(record.data())}));
        }
    }
}

}   // namespace
}   // namespace mrvn::testing
