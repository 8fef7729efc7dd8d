// Shared set-up of the key tests: a world with fresh binding tables, and the
// host's variables the key code reads and writes.
#pragma once
#include <cstring>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/client/CommandTable.h"
#include "morvane/client/KeyBindings.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {

class KeyTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        AllocateKeyBindingTables();
        gCurrentBindingSlot = kPrimarySlot;
    }
    void TearDown() override {
        AllocateKeyBindingTables();
        gCurrentBindingSlot = kPrimarySlot;
        WorldTest::TearDown();
    }

    // The live record of (command, slot); fails the test when there is none.
    static KeyBinding& Live(int32_t command, int32_t slot) {
        const int32_t index = FindKeyBinding(command, slot);
        EXPECT_GE(index, 0) << "no record for command " << command << " slot " << slot;
        return gKeyBindings[index < 0 ? 0 : index];
    }
    static void Bind(int32_t command, int32_t slot, uint16_t key) { Live(command, slot).key = key; }
    static void UnbindAll() {
        for (KeyBinding& record : gKeyBindings) record.key = kUnboundKey;
    }

    template <class T>
    static T& HostVariable(const uintptr_t* (*cell)()) {
        return *reinterpret_cast<T*>(*cell());
    }
    static void SetHostText(const uintptr_t* (*cell)(), const char* text) {
        std::strcpy(reinterpret_cast<char*>(*cell()), text);
    }
};

}   // namespace mrvn::testing
