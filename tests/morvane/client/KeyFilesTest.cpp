// The key files: a character's file and the two global files, read as user
// input (any size, any bytes), and written beside their targets first.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "morvane/binding/HostEdges.h"
#include "morvane/client/KeyFiles.h"
#include "simhost/SimFileFaults.h"
#include "simhost/SimHost.h"
#include "tests/morvane/client/KeyTestSupport.h"

namespace mrvn::testing {
namespace {

constexpr uint16_t U = kUnboundKey;
using Bytes = std::string;

Bytes RecordBytes(const KeyBindingTable& table, int32_t count) {
    return Bytes(reinterpret_cast<const char*>(table.data()), count * sizeof(KeyBinding));
}
Bytes CharacterFile(const KeyBindingTable& table, int32_t count = kKeyBindingCount) {
    return Bytes("%\0", 2) + RecordBytes(table, count);
}
Bytes GlobalFile(const KeyBindingTable& table, int32_t count = kKeyBindingCount) {
    return Bytes("WS%\0\x7A\x04", 6) + RecordBytes(table, count);
}

KeyBindingTable Defaults() { return gDefaultKeyBindings; }

// The record of (command, slot) in a table.
KeyBinding& In(KeyBindingTable& table, int32_t command, int32_t slot) {
    for (KeyBinding& record : table)
        if (record.command == command && record.slot == slot) return record;
    throw std::logic_error("no record");
}

class KeyFiles : public KeyTest {
protected:
    void SetUp() override {
        KeyTest::SetUp();
        folders_.Install(world());
        SetHostText(D2CLIENT_PlayerName, "Alice");
        SetHostText(D2CLIENT_SaveSubFolder, "");
    }
    void TearDown() override {
        folders_.Remove();
        KeyTest::TearDown();
    }

    std::string Character() const { return folders_.save + "Alice.key"; }
    std::string InSubFolder() const { return folders_.save + "Sub/Alice.key"; }
    std::string Global(int which) const { return folders_.game + (which == 0 ? "default.key" : "default_mrvn.key"); }

    static void Put(const std::string& path, const Bytes& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static Bytes Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return in ? Bytes(std::istreambuf_iterator<char>(in), {}) : Bytes("<missing>");
    }
    static void Empty(const std::string& folder) {
        for (const std::string& name : Listing(folder)) std::filesystem::remove_all(folder + name);
    }
    // Files left in a folder, temporary ones included.
    static std::vector<std::string> Listing(const std::string& folder) {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    KeyFileFolders folders_;
};

void ExpectLive(const KeyBindingTable& expected) {
    for (int32_t i = 0; i < kKeyBindingCount; ++i) {
        EXPECT_EQ(gKeyBindings[i].command, expected[i].command) << "record " << i;
        EXPECT_EQ(gKeyBindings[i].slot, expected[i].slot) << "record " << i;
        EXPECT_EQ(gKeyBindings[i].key, expected[i].key) << "record " << i;
    }
}

// ---- a character's file ----------------------------------------------------------

TEST_F(KeyFiles, CharacterFiles) {
    KeyBindingTable custom = Defaults();
    In(custom, 3, kPrimarySlot).key = 0x4B;
    In(custom, 0, kPrimarySlot).key = U;
    // An earlier layout's file that already uses command 64's default key (0).
    KeyBindingTable older = Defaults();
    In(older, 2, kPrimarySlot).key = 0x30;
    KeyBindingTable olderLoaded = older;
    In(olderLoaded, 64, kPrimarySlot).key = U;
    KeyBindingTable fromGlobal = Defaults();
    In(fromGlobal, 4, kSecondarySlot).key = 0x4C;
    Bytes wrongFirstByte = CharacterFile(custom);
    wrongFirstByte[0] = 'W';

    struct Case {
        const char* what;
        Bytes character;   // "<missing>": no file
        Bytes global;      // "default.key"
        KeyBindingTable loaded;
        Bytes characterAfter;   // "<same>": untouched
        Bytes globalAfter;
    };
    const Bytes kSame = "<same>", kMissing = "<missing>";
    const Case cases[] = {
        {"a whole file", CharacterFile(custom), kMissing, custom, kSame, kMissing},
        {"an earlier layout's file is completed", CharacterFile(older, 114), kMissing, olderLoaded, kSame, kMissing},
        {"a file one byte short loads default.key and is kept", CharacterFile(custom, 114).substr(0, 1141),
         GlobalFile(fromGlobal), fromGlobal, kSame, kSame},
        {"a wrong first byte loads the defaults and is kept", wrongFirstByte, kMissing, Defaults(), kSame, kMissing},
        {"an empty file", "", kMissing, Defaults(), kSame, kMissing},
        {"no file: default.key, then both are written", kMissing, GlobalFile(fromGlobal), fromGlobal,
         CharacterFile(fromGlobal), GlobalFile(fromGlobal)},
        {"no file and no default.key: the defaults, then both are written", kMissing, kMissing, Defaults(),
         CharacterFile(Defaults()), GlobalFile(Defaults())},
        {"no file and a refused default.key: the defaults, the refused file is kept", kMissing, "WS%\0\x7A\x05junk",
         Defaults(), CharacterFile(Defaults()), kSame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(Character().c_str());
        std::remove(Global(0).c_str());
        if (c.character != kMissing) Put(Character(), c.character);
        if (c.global != kMissing) Put(Global(0), c.global);
        AllocateKeyBindingTables();
        gKeyBindings[0].key = 0x7B;   // whatever the last character had

        MrvnEdge_LoadCharacterKeyBindings();

        ExpectLive(c.loaded);
        EXPECT_EQ(Contents(Character()), c.characterAfter == kSame ? c.character : c.characterAfter);
        EXPECT_EQ(Contents(Global(0)), c.globalAfter == kSame ? c.global : c.globalAfter);
        EXPECT_EQ(Listing(folders_.save).size(), c.characterAfter == kMissing && c.character == kMissing ? 0u : 1u)
            << "nothing else is left in the save folder";
    }
}

// Records out of range become the default record of their place, whose key
// stays unbound when another record of the file holds it.
TEST_F(KeyFiles, RecordsOutOfRangeTakeTheirDefaults) {
    KeyBindingTable file = Defaults();
    file[0].command = -1;                    // command 0 primary (default A)
    file[2].command = 93;                    // command 1 primary (default I)
    file[4].slot = 2;                        // command 2 primary (default P)
    file[6].key = 0x105;                     // command 3 primary (default M)
    file[8].key = 0;                         // command 4 primary (default Q)
    file[10].key = 0xFE;                     // command 5 primary: the last keyboard key
    In(file, 12, kPrimarySlot).key = 0x41;   // A is held elsewhere in the file
    file[14].key = 0xFF;                     // command 7 primary (default Tab)
    Put(Character(), CharacterFile(file));

    MrvnEdge_LoadCharacterKeyBindings();

    KeyBindingTable expected = file;
    for (int i : {0, 2, 4, 6, 8, 14}) expected[i] = gDefaultKeyBindings[i];
    expected[0].key = U;
    ExpectLive(expected);
}

// Any bytes after a valid header: every live record ends up one a key file may hold.
TEST_F(KeyFiles, AnyBytesLoadAsRecordsInRange) {
    std::mt19937 random(31);
    for (int round = 0; round < 40; ++round) {
        const bool global = round % 2 == 1;
        Bytes bytes = global ? Bytes("WS%\0\x7A\x04", 6) : Bytes("%\0", 2);
        const size_t length = 1140 + random() % 760;
        while (bytes.size() < length) bytes.push_back(static_cast<char>(random() % 4 == 0 ? 0xFF : random()));
        Put(global ? Global(0) : Character(), bytes);
        if (global) std::remove(Character().c_str());
        MrvnEdge_LoadCharacterKeyBindings();
        for (const KeyBinding& record : gKeyBindings) {
            ASSERT_GE(record.command, 0) << "round " << round;
            ASSERT_LT(record.command, kCommandCount) << "round " << round;
            ASSERT_TRUE(record.slot == kPrimarySlot || record.slot == kSecondarySlot) << "round " << round;
            ASSERT_TRUE(IsValidBindingKey(record.key)) << "round " << round << " key " << record.key;
        }
    }
}

TEST_F(KeyFiles, TheSaveSubFolder) {
    struct Case {
        const char* what;
        const char* subFolder;
        bool directoryFails;
        bool inSubFolder;   // where the file is written and read
    };
    const Case cases[] = {
        {"named", "Sub", false, true},
        {"not named", "", false, false},
        {"failing", "Sub", true, false},
    };
    KeyBindingTable custom = Defaults();
    In(custom, 7, kPrimarySlot).key = 0x4A;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Empty(folders_.save);
        Empty(folders_.game);
        SetHostText(D2CLIENT_SaveSubFolder, c.subFolder);
        folders_.failDirectories = c.directoryFails;
        MrvnEdge_LoadCharacterKeyBindings();   // no file yet: defaults, then written
        const std::string written = c.inSubFolder ? InSubFolder() : Character();
        EXPECT_EQ(Contents(written), CharacterFile(Defaults()));

        Put(written, CharacterFile(custom));
        MrvnEdge_LoadCharacterKeyBindings();
        ExpectLive(custom);
    }
    // A file in the save folder itself is still found when the sub-folder has none.
    Empty(folders_.save);
    SetHostText(D2CLIENT_SaveSubFolder, "Sub");
    folders_.failDirectories = false;
    Put(Character(), CharacterFile(custom));
    MrvnEdge_LoadCharacterKeyBindings();
    ExpectLive(custom);
}

// ---- the global files ----------------------------------------------------------

TEST_F(KeyFiles, GlobalFiles) {
    KeyBindingTable custom = Defaults();
    In(custom, 3, kPrimarySlot).key = 0x4B;
    In(custom, 90, kPrimarySlot).key = 0x39;   // command 65's default key
    KeyBindingTable custom114 = custom;
    for (int i = 114; i < kKeyBindingCount; ++i) custom114[i] = gDefaultKeyBindings[i];
    In(custom114, 90, kPrimarySlot).key = 0x11;   // completed from the defaults
    // Six bytes after 114 records: read as a 115th record they would bind A to command 57.
    const Bytes trailing("\x39\0\0\0\x41\0", 6);
    auto withHeader = [&](const char* header) { return Bytes(header, 6) + RecordBytes(custom, 186); };

    struct Case {
        const char* what;
        Bytes file;
        int32_t result;
        KeyBindingTable staged;
    };
    KeyBindingTable untouched = Defaults();
    untouched[5].key = 0x6F;   // the staging table's content before the read
    const Case cases[] = {
        {"186 records", GlobalFile(custom), 1, custom},
        {"114 records", GlobalFile(custom, 114), 1, custom114},
        {"114 records and six bytes", GlobalFile(custom, 114) + trailing, 1, custom114},
        {"one byte short", GlobalFile(custom, 114).substr(0, 1145), 0, untouched},
        {"bytes 2..3", withHeader("WS&\0\x7A\x04"), 0, untouched},
        {"the size field", withHeader("WS%\0\x7B\x04"), 0, untouched},
        {"the mark", withHeader("WT%\0\x7A\x04"), 0, untouched},
        {"missing", "<missing>", 0, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(Global(1).c_str());
        if (c.file != "<missing>") Put(Global(1), c.file);
        gKeyBindingsStaging = untouched;
        const KeyBindingTable liveBefore = gKeyBindings;
        EXPECT_EQ(LoadGlobalKeyFile(1), c.result);
        for (int32_t i = 0; i < kKeyBindingCount; ++i) {
            EXPECT_EQ(gKeyBindingsStaging[i].command, c.staged[i].command) << i;
            EXPECT_EQ(gKeyBindingsStaging[i].slot, c.staged[i].slot) << i;
            EXPECT_EQ(gKeyBindingsStaging[i].key, c.staged[i].key) << i;
        }
        EXPECT_EQ(std::memcmp(gKeyBindings.data(), liveBefore.data(), sizeof gKeyBindings), 0) << "the live table";
    }
    // which 0 is "default.key"; any other value "default_mrvn.key".
    Put(Global(0), GlobalFile(custom));
    std::remove(Global(1).c_str());
    EXPECT_EQ(LoadGlobalKeyFile(0), 1);
    EXPECT_EQ(LoadGlobalKeyFile(7), 0);
}

// ---- writing ------------------------------------------------------------------

TEST_F(KeyFiles, WrittenFilesMatchTheirLayout) {
    In(gKeyBindings, 0, kPrimarySlot).key = 0x4B;
    SaveKeyBindings(1);
    const Bytes character = Contents(Character());
    const Bytes global = Contents(Global(1));
    ASSERT_EQ(character.size(), 1862u);
    ASSERT_EQ(global.size(), 1866u);
    EXPECT_EQ(character.substr(0, 12), Bytes("%\0"
                                             "\0\0\0\0"
                                             "\x4B\0"
                                             "\x01\0\0\0",
                                             12));
    EXPECT_EQ(global.substr(0, 16), Bytes("WS%\0\x7A\x04"
                                          "\0\0\0\0"
                                          "\x4B\0"
                                          "\x01\0\0\0",
                                          16));
    // The last record: command 92, unbound, secondary.
    EXPECT_EQ(character.substr(1852), Bytes("\x5C\0\0\0"
                                            "\xFF\xFF"
                                            "\0\0\0\0",
                                            10));
    EXPECT_EQ(global.substr(6), character.substr(2));
    EXPECT_EQ(Contents(Global(0)), "<missing>");
    SaveKeyBindings(0);
    EXPECT_EQ(Contents(Global(0)), global);
}

TEST_F(KeyFiles, AFailedWriteKeepsThePreviousFiles) {
    struct Case {
        const char* what;
        int failWrites, failReplaces, failFlushes;
        bool characterWritten, globalWritten;
    };
    const Case cases[] = {
        {"the character's file fails to write", 1, 0, 0, false, false},
        {"the character's file fails to replace", 0, 1, 0, false, false},
        {"the character's file cannot be flushed to the disk", 0, 0, 1, false, false},
        {"the global file fails to write", 0, 0, 0, true, false},   // its write is made to fail below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(Character(), "old character");
        Put(Global(1), "old global");
        In(gKeyBindings, 0, kPrimarySlot).key = 0x4B;
        sim::FailFileWrites(c.failWrites);
        sim::FailFileReplaces(c.failReplaces);
        sim::FailFileFlushes(c.failFlushes);
        if (c.characterWritten) {
            // The second file opened (the global one beside its target) fails its first write.
            int writes = 0;
            MRVN_STAND_IN(world(), FOG_OpenFile,
                          [&](const char* path, uint32_t access, uint32_t, void*, uint32_t creation, uint32_t, void*) {
                              if (++writes == 2) sim::FailFileWrites(1);
                              return sim::OpenFile(path, access, creation);
                          });
        }
        SaveKeyBindings(1);
        EXPECT_EQ(Contents(Character()) == "old character", !c.characterWritten);
        EXPECT_EQ(Contents(Global(1)) == "old global", !c.globalWritten);
        EXPECT_EQ(Listing(folders_.save), std::vector<std::string>{"Alice.key"}) << "no temporary file is left";
        EXPECT_EQ(Listing(folders_.game), std::vector<std::string>{"default_mrvn.key"});
        sim::FailFileWrites(0);
        sim::FailFileReplaces(0);
        sim::FailFileFlushes(0);
    }
    // Each file is on the disk before it replaces the old one.
    const size_t before = sim::Journal().size();
    SaveKeyBindings(1);
    std::vector<std::string> steps;
    for (size_t i = before; i < sim::Journal().size(); ++i) {
        const std::string& line = sim::Journal()[i];
        if (line == "FlushFile" || line.rfind("ReplaceFile", 0) == 0) steps.push_back(line.substr(0, 9));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"FlushFile", "ReplaceFi", "FlushFile", "ReplaceFi"}));
    // A save folder that cannot be written to: nothing at all is written.
    std::filesystem::remove_all(folders_.save);
    std::remove(Global(1).c_str());
    SaveKeyBindings(1);
    EXPECT_EQ(Contents(Global(1)), "<missing>");
}

// A character's file that is there but cannot be opened or read (a sync tool
// holds it, a failing disk) is not taken as missing or damaged: nothing is
// written over it, and the first save after puts only the session's change
// on top of it once it reads; the next load has the player's bindings.
TEST_F(KeyFiles, ACharacterFileThatCannotBeOpenedIsNeverWrittenOver) {
    KeyBindingTable saved = Defaults();
    In(saved, 3, kPrimarySlot).key = 0x4B;   // the player's binding; 'M' by default
    In(saved, 41, kPrimarySlot).key = U;     // N freed
    struct Case {
        const char* what;
        int failedReads;       // the host's opens of the file for reading that fail
        bool heldForTheSeam;   // the seam cannot open it either
        int savesWritingNothing;
        int failedReadsOfTheOpenFile;
    };
    const Case cases[] = {
        {"the host's open fails once", 1, false, 0, 0},
        {"held for every open", 1, true, 0, 0},
        {"held through the first save", 2, false, 1, 0},
        {"opened, its read fails once", 0, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(Character(), CharacterFile(saved));
        Put(Global(0), GlobalFile(Defaults()));
        int failures = c.failedReads;
        MRVN_STAND_IN(world(), FOG_OpenFile,
                      [&](const char* path, uint32_t access, uint32_t, void*, uint32_t creation, uint32_t, void*) {
                          if (access == kGenericRead && std::string(path).find("Alice.key") != std::string::npos &&
                              failures > 0) {
                              --failures;
                              return plat::InvalidFile();
                          }
                          return sim::OpenFile(path, access, creation);
                      });
        sim::FailFileOpens(Character(), c.heldForTheSeam ? 1 : 0);
        sim::FailFileReads(c.failedReadsOfTheOpenFile);
        LoadCharacterKeyBindings();
        ExpectLive(Defaults());
        EXPECT_EQ(Contents(Character()), CharacterFile(saved)) << "not written over";
        EXPECT_EQ(Contents(Global(0)), GlobalFile(Defaults()));

        // The player binds N to command 4 on the Controls screen, then saves.
        In(gKeyBindings, 4, kPrimarySlot).key = 0x4E;
        In(gKeyBindings, 41, kPrimarySlot).key = U;
        for (int save = 0; save < c.savesWritingNothing; ++save) {
            SaveKeyBindings(0);
            EXPECT_EQ(Contents(Character()), CharacterFile(saved)) << "nothing written while it cannot be read";
        }
        SaveKeyBindings(0);
        KeyBindingTable expected = saved;
        In(expected, 4, kPrimarySlot).key = 0x4E;
        EXPECT_EQ(Contents(Character()), CharacterFile(expected));
        ExpectLive(expected);
        LoadCharacterKeyBindings();
        ExpectLive(expected);
        sim::FailFileOpens(Character(), 0);
    }
}

TEST_F(KeyFiles, PathsLongerThanTheHostsBuffersAreNeverOpened) {
    folders_.save = folders_.root + "/" + std::string(250, 's') + "/";
    std::vector<std::string> opened;
    MRVN_STAND_IN(world(), FOG_OpenFile,
                  [&](const char* path, uint32_t access, uint32_t, void*, uint32_t creation, uint32_t, void*) {
                      opened.push_back(path);
                      return sim::OpenFile(path, access, creation);
                  });
    SetHostText(D2CLIENT_PlayerName, "AVeryLongCharacterName");
    MrvnEdge_LoadCharacterKeyBindings();
    ExpectLive(Defaults());
    for (const std::string& path : opened) EXPECT_LT(path.size(), 260u) << path;
    EXPECT_EQ(opened.size(), 1u) << "only default.key could be named";
}

}   // namespace
}   // namespace mrvn::testing
