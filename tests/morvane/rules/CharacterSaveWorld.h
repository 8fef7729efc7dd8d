// A world for the character save hooks: the host's save and load steps as
// stand-ins that journal their names, move the shared cursor as the host's
// sections would (a save step writes its bytes, a load step skips its
// bytes) and answer what the test sets; the host's result table filled.
#pragma once
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "morvane/binding/HostCatalogue.h"
#include "morvane/rules/CharacterSave.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn::testing {

class CharacterSaveWorld : public WorldTest {
protected:
    using Words = std::vector<uint32_t>;
    static constexpr uint32_t kResultBase = 0xF9F00;

    void SetUp() override {
        WorldTest::SetUp();
        ForgetKeptSaveBytes();
        game_ = world().game();
        game_->expansion = 1;
        world().MakeSkillRecords(400);
        world().MakePetTypeRecords(8);
        player_ = world().AddPlayer("Alice");
        room_ = world().AddRoom(2, 0, 0, 100, 100);
        world().Place(player_, room_, 10, 10);
        lists_ = world().Allocate<PetListHead>(8 * 12);
        PlayerDataOf(player_)->petLists = lists_;
        auto* results = CellTarget<uint32_t>(D2GAME_OffF9F68);
        for (uint32_t i = 0; i < kLoadResultEntries; ++i) results[i] = kResultBase + i;
        InstallSaveSteps();
        InstallLoadSteps();
    }

    void AddPet(int32_t type, int32_t skill, uint8_t level) {
        auto* node = world().Allocate<PetNode>(0x20);
        node->skillId = skill;
        node->skillLevel = level;
        node->next = lists_[type].first;
        lists_[type].first = node;
    }

    // ---- saving ----
    // Each save step writes kSaveStepBytes bytes of its own number; the first
    // one's bytes also cover the header's size and checksum words.
    static constexpr uint32_t kSaveStepBytes = 16;
    uint8_t* image_ = nullptr;
    uint32_t capacity_ = 0;

    uint32_t SaveStep(const char* name, uint8_t** cursor, uint8_t* end) {
        const bool inImage = *cursor >= image_ && *cursor <= image_ + capacity_;
        journal_.push_back(std::string(name) + (inImage ? " image" : " work"));
        if (answers_.count(name)) return answers_[name];
        const uint32_t bytes = advance_.count(name) ? advance_[name] : kSaveStepBytes;
        if (static_cast<uint32_t>(end - *cursor) < bytes) return 0xBAD;
        std::memset(*cursor, static_cast<int>(journal_.size()), bytes);
        *cursor += bytes;
        return 0;
    }
    void InstallSaveSteps() {
        using C = uint8_t**;
        using E = uint8_t*;
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEC470,
                              [this](Unit*, C c, E e, GameInstance*) { return SaveStep("EC470", c, e); });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEB7B0, [this](Unit*, C c, E e) { return SaveStep("EB7B0", c, e); });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEB700, [this](Unit*, C c, E e) { return SaveStep("EB700", c, e); });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEB610, [this](Unit*, C c, E e) { return SaveStep("EB610", c, e); });
        MRVN_STAND_IN(world(), D2GAME_OffEBE70, [this](uint32_t, uint32_t, uint32_t c, uint32_t e) {
            return SaveStep("EBE70", reinterpret_cast<C>(c), reinterpret_cast<E>(e));
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEBC40,
                              [this](GameInstance*, Unit*, C c, E e) { return SaveStep("EBC40", c, e); });
        MRVN_STAND_IN_BRIDGED(
            world(), D2GAME_OffEC0E0,
            [this](GameInstance*, Unit*, C c, E e, uint32_t, uint32_t, uint32_t) { return SaveStep("EC0E0", c, e); });
        MRVN_STAND_IN(world(), D2GAME_OffEC260, [this](uint32_t, uint32_t, uint32_t c, uint32_t e, uint32_t, uint32_t) {
            return SaveStep("EC260", reinterpret_cast<C>(c), reinterpret_cast<E>(e));
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEC1E0, [this](Unit*, GameInstance*, C c, E e, uint32_t, uint32_t) {
            return SaveStep("EC1E0", c, e);
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEC020, [this](Unit*, GameInstance*, C c, E e, uint32_t, uint32_t) {
            return SaveStep("EC020", c, e);
        });
    }

    // ---- loading ----
    // The player the first step makes (null: it makes none); each step skips
    // its bytes of the image (loadBytes_, or what advance_ says for it).
    Unit* made_ = nullptr;
    Unit* madeOther_ = nullptr;   // what the host's other way of making the player makes
    uint32_t loadBytes_ = 80;

    uint32_t LoadStep(const char* name, const uint8_t** cursor, const uint8_t* end) {
        journal_.push_back(name);
        if (answers_.count(name)) return answers_[name];
        const uint32_t bytes = advance_.count(name) ? advance_[name] : loadBytes_;
        if (static_cast<uint32_t>(end - *cursor) < bytes) return 0xBAD;
        *cursor += bytes;
        return 0;
    }
    void InstallLoadSteps() {
        using C = const uint8_t**;
        using E = const uint8_t*;
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffED250, [this](GameInstance*, void*, C c, E e, Unit** place) {
            *place = made_;   // the host makes the player before it reads on
            return LoadStep("ED250", c, e);
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEB560, [this](Unit*, C c, E e) { return LoadStep("EB560", c, e); });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEB4E0, [this](Unit*, C c, E e) { return LoadStep("EB4E0", c, e); });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEB440, [this](Unit*, C c, E e) { return LoadStep("EB440", c, e); });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffEBDA0, [this](GameInstance*, Unit*, C c, E e, void*, Unit**) {
            return LoadStep("EBDA0", c, e);
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffECA60, [this](Unit* p, GameInstance*, C c, E e) {
            world().SetBaseStat(p, 6, 1);   // the life after the note is not what is handed on
            return LoadStep("ECA60", c, e);
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffECB50, [this](GameInstance*, Unit*, C c, E e, void*, Unit**) {
            return LoadStep("ECB50", c, e);
        });
        MRVN_STAND_IN(world(), D2GAME_OffECF30, [this](uint32_t, uint32_t, uint32_t c, uint32_t e) {
            return LoadStep("ECF30", reinterpret_cast<C>(c), reinterpret_cast<E>(e));
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffED960, [this](Unit*, C c, E e) { return LoadStep("ED960", c, e); });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffECBD0, [this](GameInstance*, Unit*, C c, E e, void*, Unit**) {
            return LoadStep("ECBD0", c, e);
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_Off48950, [this](GameInstance*, Unit*) {
            journal_.push_back("48950");
            return 0u;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffED880,
                              [this](GameInstance*, Unit*, C c, E e, void*) { return LoadStep("ED880", c, e); });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffECC90, [this](Unit*, GameInstance*, int32_t, int32_t) {
            journal_.push_back("ECC90");
            return 0u;
        });
        MRVN_STAND_IN_BRIDGED(world(), D2GAME_OffED540, [this](GameInstance*, void*, Unit** place) {
            journal_.push_back("ED540");
            *place = madeOther_;
            return 0x540u;
        });
    }

    GameInstance* game_ = nullptr;
    Unit* player_ = nullptr;
    Room* room_ = nullptr;
    PetListHead* lists_ = nullptr;
    std::vector<std::string> journal_;
    std::map<std::string, uint32_t> answers_;   // a step's non-zero answer
    std::map<std::string, uint32_t> advance_;   // a step's bytes other than the default
    uint32_t record_[4] = {};                   // the host record the reader needs
};

}   // namespace mrvn::testing
