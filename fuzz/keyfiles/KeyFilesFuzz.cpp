// The key files on arbitrary bytes, through the host's file routines in the
// simulated game. The first byte chooses the file the rest is:
//   0: the character's file, as the host loads the character's keys;
//   1: "default.key" while the character has no file (read, then both written);
//   2: "default_mrvn.key", as the chat command loads it.
// Whatever the bytes, every record of the live and the staging table is one a
// binding may hold, every file is closed again, a refused character file is
// left as it was, and a global file is taken exactly when it has the header
// and at least the earlier layout's records.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/FuzzWorld.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/client/KeyFiles.h"

namespace {

using mrvn::fuzz::Fail;
constexpr const char* kReader = "key file";
constexpr char kGlobalHeader[] = {0x57, 0x53, 0x25, 0x00, 0x7A, 0x04};

std::string gGame, gSave;
mrvn::testing::World* gWorld = nullptr;

void Put(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<missing>");
}

void CheckTable(const mrvn::KeyBindingTable& table) {
    for (const mrvn::KeyBinding& record : table) {
        if (record.command < 0 || record.command >= mrvn::kCommandCount)
            Fail(kReader, "a record's command is out of range");
        if (record.slot != mrvn::kPrimarySlot && record.slot != mrvn::kSecondarySlot)
            Fail(kReader, "a record's slot is no slot");
        if (!mrvn::IsValidBindingKey(record.key)) Fail(kReader, "a record holds a key no binding may hold");
    }
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gWorld = &mrvn::fuzz::MakeWorld(kReader);
    const mrvn::fuzz::KeyFileFolders& folders = mrvn::fuzz::StandKeyFileFolders(*gWorld);
    gGame = folders.game;
    gSave = folders.save;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The world's records of the host calls and file steps, kept from one
    // input to the next, would grow for the whole run.
    gWorld->ClearCalls();
    sim::ClearJournal();
    const int mode = data[0] % 3;
    const uint8_t* file = data + 1;
    const size_t fileSize = size - 1;
    const std::string character = gSave + "Alice.key";
    const std::string global = gGame + (mode == 2 ? "default_mrvn.key" : "default.key");
    std::filesystem::remove_all(gSave);
    std::filesystem::remove_all(gGame);
    std::filesystem::create_directory(gSave);
    std::filesystem::create_directory(gGame);
    mrvn::AllocateKeyBindingTables();
    mrvn::gCurrentBindingSlot = mrvn::kPrimarySlot;

    if (mode == 0) {
        Put(character, file, fileSize);
        mrvn::LoadCharacterKeyBindings();
        const bool refused = fileSize < mrvn::kCharacterKeyFileMinimum || file[0] != 0x25;
        if (refused && Contents(character) != std::string(reinterpret_cast<const char*>(file), fileSize))
            Fail(kReader, "a refused character file was written over");
    } else if (mode == 1) {
        Put(global, file, fileSize);
        mrvn::LoadCharacterKeyBindings();
        if (Contents(character).size() != mrvn::kCharacterKeyFileSize)
            Fail(kReader, "the character's file was not written whole");
    } else {
        Put(global, file, fileSize);
        const bool taken = mrvn::LoadGlobalKeyFile(1) == 1;
        const bool expected =
            fileSize >= mrvn::kGlobalKeyFileMinimum && std::memcmp(file, kGlobalHeader, sizeof kGlobalHeader) == 0;
        if (taken != expected) Fail(kReader, "a global file was taken or refused against its header and size");
        if (taken) mrvn::ApplyStagedKeyBindings();
    }
    CheckTable(mrvn::gKeyBindings);
    CheckTable(mrvn::gKeyBindingsStaging);
    if (sim::OpenFileCount() != 0) Fail(kReader, "a key file was left open");
    return 0;
}
