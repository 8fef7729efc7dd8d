// The character save hooks: the host's steps through their bridges, then the
// mod's block.
#include "morvane/rules/CharacterSave.h"

#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/core/ids/StatIds.h"
#include "morvane/rules/SaveExtension.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {

namespace {

template <class... Args>
void LogLine(fmt::format_string<Args...> format, Args&&... args) noexcept {
    try {
        if (auto* logger = spdlog::default_logger_raw()) logger->error(format, std::forward<Args>(args)...);
    } catch (...) {   // a logger's own guard: a line that cannot be written (out of memory) is dropped
    }
}

std::string_view NameOf(const PlayerData* data) {
    if (data == nullptr) return "(no player data)";
    return {data->name, strnlen(data->name, kPlayerNameBytes)};
}

// ---- the host's steps ---------------------------------------------------------------------------
//
// The host's steps take the cursor's place (they advance it) and the end of
// the buffer; which value goes in which register or stack slot, and what else
// each takes, no caller states. One row per step names its values in its
// bridge's order: a judgement, not confirmed against the host.

enum class V : uint8_t { Player, Game, Record, CursorPlace, End, PlayerPlace, HostA, HostB };

struct StepValues {
    uint32_t player, game, record, cursorPlace, end, playerPlace, hostA, hostB;
};

constexpr uint32_t Pick(V kind, const StepValues& v) {
    switch (kind) {
        case V::Player: return v.player;
        case V::Game: return v.game;
        case V::Record: return v.record;
        case V::CursorPlace: return v.cursorPlace;
        case V::End: return v.end;
        case V::PlayerPlace: return v.playerPlace;
        case V::HostA: return v.hostA;
        case V::HostB: return v.hostB;
    }
    return 0;
}

struct HostStep {
    const char* name;
    uint32_t (*run)(const StepValues&);
};

// A row whose value count differs from its routine's fails to compile.
template <auto Routine, V... kinds>
uint32_t Run(const StepValues& v) {
    return static_cast<uint32_t>(Routine(Pick(kinds, v)...));
}

#define MRVN_STEP(ROUTINE, ...) \
    HostStep { #ROUTINE, &Run < ROUTINE, __VA_ARGS__> }

// Save steps before the item lists.
constexpr HostStep kSaveSteps[] = {
    MRVN_STEP(&MrvnOut_D2GAME_OffEC470, V::Player, V::CursorPlace, V::End, V::Game),
    MRVN_STEP(&MrvnOut_D2GAME_OffEB7B0, V::Player, V::CursorPlace, V::End),
    MRVN_STEP(&MrvnOut_D2GAME_OffEB700, V::Player, V::CursorPlace, V::End),
    MRVN_STEP(&MrvnOut_D2GAME_OffEB610, V::Player, V::CursorPlace, V::End),
    MRVN_STEP(&::D2GAME_OffEBE70, V::Game, V::Player, V::CursorPlace, V::End),
    MRVN_STEP(&MrvnOut_D2GAME_OffEBC40, V::Game, V::Player, V::CursorPlace, V::End),
};
// The item lists, as the host writes them: the first two always, the other
// two in an expansion game.
constexpr HostStep kItemSteps[] = {
    MRVN_STEP(&MrvnOut_D2GAME_OffEC0E0, V::Game, V::Player, V::CursorPlace, V::End, V::HostA, V::HostB, V::Record),
    MRVN_STEP(&::D2GAME_OffEC260, V::Game, V::Player, V::CursorPlace, V::End, V::HostA, V::HostB),
    MRVN_STEP(&MrvnOut_D2GAME_OffEC1E0, V::Player, V::Game, V::CursorPlace, V::End, V::HostA, V::HostB),
    MRVN_STEP(&MrvnOut_D2GAME_OffEC020, V::Player, V::Game, V::CursorPlace, V::End, V::HostA, V::HostB),
};
constexpr int kClassicItemSteps = 2;

// Load steps: the first makes the player (into the player's place); life and
// mana are noted after kLoadStepsBeforeNote of them.
constexpr HostStep kLoadCreate =
    MRVN_STEP(&MrvnOut_D2GAME_OffED250, V::Game, V::Record, V::CursorPlace, V::End, V::PlayerPlace);
constexpr HostStep kLoadSteps[] = {
    MRVN_STEP(&MrvnOut_D2GAME_OffEB560, V::Player, V::CursorPlace, V::End),
    MRVN_STEP(&MrvnOut_D2GAME_OffEB4E0, V::Player, V::CursorPlace, V::End),
    MRVN_STEP(&MrvnOut_D2GAME_OffEB440, V::Player, V::CursorPlace, V::End),
    MRVN_STEP(&MrvnOut_D2GAME_OffEBDA0, V::Game, V::Player, V::CursorPlace, V::End, V::Record, V::PlayerPlace),
    MRVN_STEP(&MrvnOut_D2GAME_OffECA60, V::Player, V::Game, V::CursorPlace, V::End),
    MRVN_STEP(&MrvnOut_D2GAME_OffECB50, V::Game, V::Player, V::CursorPlace, V::End, V::Record, V::PlayerPlace),
    MRVN_STEP(&::D2GAME_OffECF30, V::Game, V::Player, V::CursorPlace, V::End),
};
constexpr int kLoadStepsBeforeNote = 4;
// Its non-zero answer is no failure: it asks for the follow-up after the next step.
constexpr HostStep kLoadAskFollowUp = MRVN_STEP(&MrvnOut_D2GAME_OffED960, V::Player, V::CursorPlace, V::End);
constexpr HostStep kLoadBeforeFollowUp =
    MRVN_STEP(&MrvnOut_D2GAME_OffECBD0, V::Game, V::Player, V::CursorPlace, V::End, V::Record, V::PlayerPlace);
// Its answer is not read.
constexpr HostStep kLoadFollowUp = MRVN_STEP(&MrvnOut_D2GAME_Off48950, V::Game, V::Player);
constexpr HostStep kLoadLast =
    MRVN_STEP(&MrvnOut_D2GAME_OffED880, V::Game, V::Player, V::CursorPlace, V::End, V::Record);

#undef MRVN_STEP

uint32_t RunAll(const HostStep* steps, size_t count, const StepValues& values) {
    for (size_t i = 0; i < count; ++i)
        if (const uint32_t answer = steps[i].run(values)) return answer;
    return 0;
}

void PutWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

// ---- what a load could not read ------------------------------------------------------------
//
// The bytes of a character's block that its load could not read, kept until
// its next save writes them back unchanged. Keyed by the player data and the
// character's name: every load of the character replaces its entry, and a
// record at the same address for another character never matches. Server
// thread only.

struct KeptBlock {
    const PlayerData* data;
    char name[kPlayerNameBytes];
    std::vector<uint8_t> bytes;
    SaveBlockKeep keep;   // keep.bytes points into `bytes`
};

// Far more characters than a server holds at once carry a damaged block; past
// this the oldest entry goes (with a log line).
constexpr size_t kKeptBlocksAtMost = 64;

std::vector<KeptBlock>& KeptBlocks() {
    static std::vector<KeptBlock> blocks;
    return blocks;
}

bool SameCharacter(const KeptBlock& kept, const PlayerData* data) {
    return kept.data == data && std::memcmp(kept.name, data->name, kPlayerNameBytes) == 0;
}

void ForgetKeptBlock(const PlayerData* data) {
    if (data == nullptr) return;
    auto& blocks = KeptBlocks();
    for (auto it = blocks.begin(); it != blocks.end();)
        it = it->data == data || std::memcmp(it->name, data->name, kPlayerNameBytes) == 0 ? blocks.erase(it) : it + 1;
}

const SaveBlockKeep* KeptBlockOf(const PlayerData* data) {
    if (data == nullptr) return nullptr;
    for (const KeptBlock& kept : KeptBlocks())
        if (SameCharacter(kept, data)) return &kept.keep;
    return nullptr;
}

void RememberKeptBlock(const PlayerData* data, const SaveBlockKeep& keep) {
    auto& blocks = KeptBlocks();
    if (blocks.size() >= kKeptBlocksAtMost) {
        LogLine("character save: more than {} characters with unread save bytes; those of {} are no longer kept",
                kKeptBlocksAtMost,
                std::string_view(blocks.front().name, strnlen(blocks.front().name, kPlayerNameBytes)));
        blocks.erase(blocks.begin());
    }
    KeptBlock& kept = blocks.emplace_back();
    kept.data = data;
    std::memcpy(kept.name, data->name, kPlayerNameBytes);
    kept.bytes.assign(keep.bytes, keep.bytes + keep.length);
    kept.keep = keep;
    kept.keep.bytes = kept.bytes.data();
}

// ---- loading ------------------------------------------------------------------------------------

// The load's state that the failure path needs. The player the host makes
// lies in the host's place for it from the first step on (or in `unplaced`
// when the host gave none), so that a load that throws can still be undone
// from the place (ReadCharacterSaveFailed).
struct Load {
    const SaveReadRequest& request;
    const uint8_t* cursor;
    Unit* unplaced = nullptr;
    Unit** place = request.playerPlace != nullptr ? request.playerPlace : &unplaced;
    Unit* Player() const { return *place; }
};

// Takes the player made so far out of its room and frees it; the place is
// left empty.
void FreeLoadedPlayer(GameInstance* game, Unit** place) {
    if (Unit* player = std::exchange(*place, nullptr)) {
        if (Room* room = D2COMMON_GetUnitRoom(player)) D2COMMON_Ord10885(room, player->type, player->unitId);
        D2GAME_OffE20A0(game, player);
    }
}

// A failed step with answer e. The first step's 2 with the whole image read
// hands the load to the host's other routine; otherwise the player made so
// far is taken out and freed and the host's table gives the result.
uint32_t FailLoad(Load& load, uint32_t answer, bool firstStep) {
    const SaveReadRequest& r = load.request;
    if (firstStep && answer == kLoadAnswerImageUsedUp && load.cursor == r.image + r.size) {
        Unit* made = nullptr;
        const uint32_t result = MrvnOut_D2GAME_OffED540(r.game, r.record, &made);
        // A character made anew has no kept bytes, whatever one of its name had.
        if (made != nullptr) ForgetKeptBlock(PlayerDataOf(made));
        *load.place = made;
        return result;
    }
    if (answer >= kLoadResultEntries) answer = kLoadAnswerOutsideTable;
    FreeLoadedPlayer(r.game, load.place);
    return CellTarget<uint32_t>(D2GAME_OffF9F68)[answer];
}

// The block where the host's sections end; its version (or, without one, the
// scan's) stays in player data +934. What cannot be read is logged and kept
// for the next save; the load goes on.
void ReadBlockAtCursor(const Load& load, PlayerData* data) {
    const SaveReadRequest& r = load.request;
    if (data == nullptr) return;
    ForgetKeptBlock(data);
    if (r.image == nullptr || load.cursor < r.image || load.cursor > r.image + r.size) return;
    const auto offset = static_cast<uint32_t>(load.cursor - r.image);
    const SaveExtensionRead read = ReadSaveExtension(r.image, r.size, offset, data);
    if (read.keep.whole)
        LogLine(
            "character save of {}: the block's version 0x{:04X} is not one this build reads; it is kept as it is "
            "and the character plays with fresh values for it until the end of this game",
            NameOf(data), read.version);
    if (read.damagedHeader)
        LogLine(
            "character save of {}: the block's header is damaged; a chain of sections follows, so it is read as "
            "version 0x{:04X} and the next save writes the header afresh",
            NameOf(data), read.version);
    if (!read.keep.whole && read.version != 0 && (!read.whole || !read.keep.empty())) {
        std::string sections;
        for (int section = kSummonSection; section < kSaveSections; ++section)
            if (read.unread & (1u << section)) {
                if (!sections.empty()) sections += ", ";
                sections += kSaveSectionTags[section];
            }
        uint32_t keptBytes = 0;
        for (uint8_t i = 0; i < read.keep.runCount; ++i) keptBytes += read.keep.runs[i].length;
        LogLine(
            "character save of {}: the block is damaged from offset {} (sections not read: {}); {} bytes are "
            "kept and written back unchanged, the other sections were read, and an unread section that no kept "
            "byte holds is saved from this game's values",
            NameOf(data), read.stoppedOffset, sections.empty() ? "none" : sections, keptBytes);
    }
    if (!read.keep.empty()) RememberKeptBlock(data, read.keep);
}

}   // namespace

uint32_t WriteCharacterSaveImage(const SaveWriteRequest& request) {
    if (request.sizePlace != nullptr) *request.sizePlace = 0;
    Unit* unit = request.unit;
    if (unit == nullptr || unit->type != kUnitPlayer || request.capacity < kSaveImageMinimumCapacity ||
        request.game == nullptr || request.buffer == nullptr)
        return kSaveRefused;

    uint8_t* cursor = request.buffer;
    uint8_t* const end = request.buffer + request.capacity;
    StepValues values{HostWord(unit), HostWord(request.game), 0, HostWord(&cursor), HostWord(end), 0,
                      request.hostA,  request.hostB};
    if (const uint32_t answer = RunAll(kSaveSteps, std::size(kSaveSteps), values)) return answer;

    // The item lists twice, as the host does: into a work buffer that sizes
    // them, then into the image.
    const size_t itemSteps = request.game->expansion != 0 ? std::size(kItemSteps) : kClassicItemSteps;
    {
        uint8_t work[kSaveWorkBufferBytes];
        uint8_t* workCursor = work;
        StepValues sizing = values;
        sizing.cursorPlace = HostWord(&workCursor);
        sizing.end = HostWord(work + sizeof(work));
        if (const uint32_t answer = RunAll(kItemSteps, itemSteps, sizing)) return answer;
    }
    if (const uint32_t answer = RunAll(kItemSteps, itemSteps, values)) return answer;

    // A cursor left outside the buffer has no size to give: the image is refused.
    if (cursor < request.buffer || cursor > end) return kSaveRefused;
    SaveWriteCursor block{cursor, end};
    const PlayerData* data = PlayerDataOf(unit);
    const SaveExtensionWrite written = WriteSaveExtension(block, data, PetTypeCount(), KeptBlockOf(data));
    if (!written.complete)
        LogLine("character save of {}: the image cannot hold the block from \"{}\" on; it ends before it", NameOf(data),
                written.stoppedAt);
    if (written.keptLeftOut) {
        // The file now holds the plain block: later saves do not bring the kept bytes back.
        LogLine(
            "character save of {}: the bytes kept from the damaged block would change how this game's values "
            "read back; the block is written without them",
            NameOf(data));
        ForgetKeptBlock(data);
    }

    const auto size = static_cast<uint32_t>(block.at - request.buffer);
    PutWord(request.buffer + kSaveHeaderSizeOffset, size);
    PutWord(request.buffer + kSaveHeaderChecksumOffset, ComputeBufferChecksum(request.buffer, size));
    if (request.sizePlace != nullptr) *request.sizePlace = size;
    return 0;
}

void ForgetKeptSaveBytes() { KeptBlocks().clear(); }

uint32_t ReadCharacterSaveImage(const SaveReadRequest& r) {
    if (r.playerPlace != nullptr) *r.playerPlace = nullptr;
    if (r.record == nullptr) return kLoadWithoutRecord;

    // The scan's version stands until a block is found where the host's sections end.
    const uint32_t marker = FindSaveExtensionMarker(r.image, r.size);
    const uint16_t scannedVersion = marker != 0 ? SaveExtensionVersionAt(r.image, r.size, marker) : 0;

    Load load{r, r.image};
    StepValues values{0,
                      HostWord(r.game),
                      HostWord(r.record),
                      HostWord(&load.cursor),
                      HostWord(r.image + r.size),
                      HostWord(load.place),
                      0,
                      0};
    if (const uint32_t answer = kLoadCreate.run(values)) return FailLoad(load, answer, true);
    // Every later step works on the player: without one the load has failed.
    Unit* const player = load.Player();
    PlayerData* data = PlayerDataOf(player);
    if (player == nullptr) return FailLoad(load, kLoadAnswerOutsideTable, false);
    values.player = HostWord(player);
    if (data != nullptr) data->saveExtensionVersion = scannedVersion;

    if (const uint32_t answer = RunAll(kLoadSteps, kLoadStepsBeforeNote, values)) return FailLoad(load, answer, false);
    const int32_t life = D2COMMON_GetUnitStat(player, kStatLife, 0);
    const int32_t mana = D2COMMON_GetUnitStat(player, kStatMana, 0);
    if (const uint32_t answer =
            RunAll(kLoadSteps + kLoadStepsBeforeNote, std::size(kLoadSteps) - kLoadStepsBeforeNote, values))
        return FailLoad(load, answer, false);
    const uint32_t followUp = kLoadAskFollowUp.run(values);
    if (const uint32_t answer = kLoadBeforeFollowUp.run(values)) return FailLoad(load, answer, false);
    if (followUp != 0) kLoadFollowUp.run(values);
    if (const uint32_t answer = kLoadLast.run(values)) return FailLoad(load, answer, false);

    ReadBlockAtCursor(load, data);

    MrvnOut_D2GAME_OffECC90(player, r.game, static_cast<uint32_t>(life), static_cast<uint32_t>(mana));
    return 0;   // the player is in its place
}

uint32_t ReadCharacterSaveFailed(uint32_t, GameInstance* game, void*, const uint8_t*, uint32_t playerPlace) noexcept {
    if (Unit** place = FromHostWord<Unit*>(playerPlace)) FreeLoadedPlayer(game, place);
    return CellTarget<uint32_t>(D2GAME_OffF9F68)[kLoadAnswerOutsideTable];
}

}   // namespace mrvn

uint32_t MRVN_FASTCALL mrvn::WriteCharacterSave(mrvn::Unit* unit, mrvn::GameInstance* game, uint8_t* buffer,
                                                uint32_t* sizePlace, uint32_t capacity, uint32_t hostA,
                                                uint32_t hostB) {
    return mrvn::WriteCharacterSaveImage({unit, game, buffer, sizePlace, capacity, hostA, hostB});
}

extern "C" uint32_t MRVN_STDCALL ReadCharacterSave(uint32_t size, mrvn::GameInstance* game, void* record,
                                                   const uint8_t* image, uint32_t playerPlace) {
    using mrvn::FromHostWord;
    return mrvn::ReadCharacterSaveImage({size, game, record, image, FromHostWord<mrvn::Unit*>(playerPlace)});
}
