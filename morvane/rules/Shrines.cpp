// The shared shrine effects and the gem shrine, run by the host's shrine
// handling on the game server's thread.
#include "morvane/rules/Shrines.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/FunctionTables.h"
#include "morvane/binding/records/GameInstance.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/core/Random.h"
#include "morvane/core/TextConversion.h"
#include "morvane/rules/StackConsume.h"
#include "morvane/shared/GameHelpers.h"

namespace mrvn {
namespace {

constexpr int32_t kGemSelectors[] = {20, 127};
constexpr uint32_t kNoUpgrade = ItemCode("non ");
constexpr std::array<uint32_t, 6> kChippedGems = {ItemCode("gcv "), ItemCode("gcy "), ItemCode("gcb "),
                                                  ItemCode("gcg "), ItemCode("gcr "), ItemCode("gcw ")};
constexpr int kAnnounceOdds = 5000;
constexpr int kAnnounceChances = 2;
constexpr uint8_t kAnnounceColour = 11;
constexpr const char* kAnnounceKey = "PerfectShrine";

// Puts the user back into the context however the walk ends.
class UserRestore {
public:
    explicit UserRestore(ShrineUseContext* context) : context_(context), user_(context->user) {}
    ~UserRestore() { context_->user = user_; }
    UserRestore(const UserRestore&) = delete;
    UserRestore& operator=(const UserRestore&) = delete;

private:
    ShrineUseContext* context_;
    Unit* user_;
};

// Squared in 64 bits: positions are 16-bit, and two players far apart would
// wrap a 32-bit sum into the sharing distance.
int64_t SquaredDistance64(const Path* a, const Path* b) {
    const int64_t dx = static_cast<int64_t>(a->x) - b->x;
    const int64_t dy = static_cast<int64_t>(a->y) - b->y;
    return dx * dx + dy * dy;
}

void Share(ShrineFunction* host, ShrineUseContext* context, uint32_t value) {
    if (context == nullptr || context->user == nullptr) return;
    Unit* user = context->user;
    UserRestore restore(context);
    host(context, value);
    const Path* userPath = user->path;
    GameInstance* game = context->game;
    if (userPath == nullptr || game == nullptr) return;
    for (Unit* other : game->playerSlots) {
        if (other == nullptr || other == user || other->path == nullptr) continue;
        if (SquaredDistance64(other->path, userPath) >= kShrineShareSquaredDistance) continue;
        context->user = other;
        host(context, value);
    }
}

bool UpgradeOneGem(GameInstance* game, Unit* user) {
    Inventory* inventory = user->inventory;
    if (inventory == nullptr) return false;
    for (int32_t selector : kGemSelectors) {
        for (Unit* item = D2COMMON_Ord10010(inventory, selector, nullptr); item != nullptr;
             item = D2COMMON_Ord10010(inventory, selector, item)) {
            ItemRecord* record = D2COMMON_GetItemRecord(item->classId);
            if (record == nullptr) continue;
            uint32_t code = 0;
            std::memcpy(&code, record->upgradeCode, sizeof code);
            if (code == kNoUpgrade) continue;
            // The host answers -1 for an unknown code; no other negative index is a record either.
            const int32_t index = D2COMMON_Ord10814(code);
            if (index < 0) continue;
            if (ConsumeOneFromStackHook(game, user, index, item) != 0) return true;
        }
    }
    return false;
}

// The line of the host's chat message with the user's name and the text,
// sent to every client in the game; nothing when it cannot be had.
void Announce(GameInstance* game, Unit* user) {
    const PlayerData* data = PlayerDataOf(user);
    if (data == nullptr || game == nullptr) return;
    const std::unique_ptr<char[]> text(WideToCp1252(GetLocalizedStringByKey(kAnnounceKey)));
    // The name field holds at most 16 bytes; one without its NUL ends there.
    const size_t nameLength = strnlen(data->name, kPlayerNameBytes);
    const size_t textLength = std::strlen(text.get());
    const size_t size = 12 + nameLength + textLength;
    const std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[size]);
    if (!line) return;
    uint8_t* at = line.get();
    const uint8_t head[10] = {0x26, 4, 0, 2, 0, 0, 0, 0, kAnnounceColour, 0x36};
    std::memcpy(at, head, sizeof head);
    at += sizeof head;
    std::memcpy(at, data->name, nameLength);
    at += nameLength;
    *at++ = 0;
    std::memcpy(at, text.get(), textLength + 1);
    for (Unit* player : game->playerSlots) {
        const PlayerData* playerData = PlayerDataOf(player);
        ClientRecord* client = playerData != nullptr ? playerData->client : nullptr;
        if (client == nullptr || client->state != kClientStateInGame) continue;
        MrvnOut_D2GAME_SendPacketToClient(client, line.get(), static_cast<uint32_t>(size));
    }
}

void RunGemShrine(ShrineUseContext* context) {
    if (context == nullptr || context->user == nullptr) return;
    Unit* user = context->user;
    GameInstance* game = context->game;
    if (UpgradeOneGem(game, user)) return;
    const uint32_t code = kChippedGems[NextUnitRandom(user) % kChippedGems.size()];
    const int32_t index = D2COMMON_Ord10814(code);
    if (index >= 0) D2GAME_Off6B070(game, user, index, nullptr);
    if (NextRandom() % kAnnounceOdds < kAnnounceChances) Announce(game, user);
}

}   // namespace

void MRVN_FASTCALL ShareShrineEffect(ShrineUseContext* context, uint32_t value) {
    Share(D2GAME_ShrineEntry6, context, value);
}

void MRVN_FASTCALL ShareShrineEffectEntry7(ShrineUseContext* context, uint32_t value) {
    Share(D2GAME_ShrineEntry7, context, value);
}

void MRVN_FASTCALL ShareShrineEffectEntry14(ShrineUseContext* context, uint32_t value) {
    Share(D2GAME_ShrineEntry14, context, value);
}

void MRVN_FASTCALL GemShrine(ShrineUseContext* context, uint32_t) { RunGemShrine(context); }

}   // namespace mrvn
