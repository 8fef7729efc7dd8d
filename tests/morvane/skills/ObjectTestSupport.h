// What the object function tests share: a world with level records, a player
// in a room, the operate record the host hands over, and the host routines
// behind the objects that the world does not answer by default.
#pragma once
#include <cstdint>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/records/DataTables.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/skills/ObjectFunctions.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {

using Words = std::vector<uint32_t>;

class ObjectWorldTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        levels_ = world().MakeLevelRecords(200);
        game_ = world().game();
        room_ = world().AddRoom(kLevel, 5000, 5000, 100, 100);
        player_ = world().AddPlayer("Alice");
        world().Place(player_, room_, 5010, 5010);
        PlayerDataOf(player_)->questRecords[2] = &questRecord_;
        MRVN_STAND_IN(world(), D2COMMON_GetQuestFlag, [this](void* record, int32_t quest, int32_t flag) -> int32_t {
            return record == &questRecord_ && quest == 39 && flag == 0 && questFlag39_ ? 1 : 0;
        });
        MRVN_STAND_IN(world(), D2GAME_Off78550,
                      [](GameInstance*, Unit*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 1; });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off9E170, [](Unit*, int32_t, GameInstance*, int32_t) { return 1; });
    }

    Unit* ObjectIn(Room* room, int32_t classId, int32_t x, int32_t y) {
        Unit* object = world().AddObject(classId);
        world().Place(object, room, x, y);
        return object;
    }

    // The host's record for the player operating the object.
    ObjectOperateRecord* Record(Unit* object, Unit* player = nullptr, int32_t classRecordIndex = 0) {
        auto* record = world().Allocate<ObjectOperateRecord>(0x20);
        record->game = game_;
        record->object = object;
        record->player = player != nullptr ? player : player_;
        record->objectData = object != nullptr ? ObjectDataOf(object) : nullptr;
        record->classRecordIndex = classRecordIndex;
        return record;
    }

    // The sound ids the clients were sent from message `from` on, in order.
    std::vector<int16_t> SoundsSince(size_t from) {
        std::vector<int16_t> sounds;
        for (size_t i = from; i < world().sent().size(); ++i) {
            const std::vector<uint8_t>& bytes = world().sent()[i].bytes;
            if (bytes.size() == 8 && bytes[0] == 0x2C) sounds.push_back(static_cast<int16_t>(bytes[6] | bytes[7] << 8));
        }
        return sounds;
    }

    static constexpr int32_t kLevel = 120;
    LevelRecord* levels_ = nullptr;
    GameInstance* game_ = nullptr;
    Room* room_ = nullptr;
    Unit* player_ = nullptr;
    alignas(4) uint8_t questRecord_[16] = {};
    bool questFlag39_ = true;
};

}   // namespace mrvn::testing
