// Sound throttle, action-rate watch and wide-screen offsets; see ClientPacing.h.
#include "morvane/client/ClientPacing.h"

#include <cstring>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/HostRecords.h"
#include "morvane/shared/CustomMessages.h"
#include "platform/Platform.h"

namespace mrvn {

namespace {

constexpr uint32_t kSoundRequestIdOffset = 0x04;
constexpr int32_t kWideOffsetX = 20;
constexpr int32_t kWideOffsetY = -10;

// A time window kept as its end. The tick count wraps every 49.7 days, so
// "now <= end" is asked as "end lies within the window's length from now":
// wrap-safe, and an end left from long ago never reads as still open.
struct Window {
    uint32_t end = 0;
    bool armed = false;
};

bool IsOpen(const Window& window, uint32_t now, uint32_t length) { return window.armed && window.end - now <= length; }

void Open(Window& window, uint32_t now, uint32_t length) {
    window.end = now + length;
    window.armed = true;
}

// Window-thread state only (the host plays sounds from its window thread).
Window gSoundSlots[kSoundSlots];
Window gSharedWindow;
Window gNeutralWindow;
Window gGetHitWindow;
Window gAttackWindow;

// The record's file name at +0, searched only inside the record's bytes.
bool NameContains(const uint8_t* record, const char* part) {
    const void* end = std::memchr(record, 0, kSoundRecordSize);
    const size_t length =
        end != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(end) - record) : kSoundRecordSize;
    const size_t partLength = std::strlen(part);
    for (size_t at = 0; at + partLength <= length; ++at)
        if (std::memcmp(record + at, part, partLength) == 0) return true;
    return false;
}

// The group window of the sound and its length; null for none.
Window* GroupWindowOf(int32_t id, const SoundRecord* record, uint32_t& length) {
    if (id >= kSharedWindowFirstId && id <= kSharedWindowLastId) {
        length = kSharedWindowMs;
        return &gSharedWindow;
    }
    if (NameContains(record->bytes, "\\neutral")) {
        length = kNeutralWindowMs;
        return &gNeutralWindow;
    }
    if (NameContains(record->bytes, "\\gethit")) {
        length = kGetHitWindowMs;
        return &gGetHitWindow;
    }
    if (NameContains(record->bytes, "\\attack")) {
        length = kAttackWindowMs;
        return &gAttackWindow;
    }
    return nullptr;
}

}   // namespace

const SoundRecord* SoundRecordOf(int32_t id) {
    uint8_t* records = MRVN_HOST_VARIABLE(D2CLIENT_SoundRecords);
    if (records == nullptr) return nullptr;
    const int32_t count = MRVN_HOST_VARIABLE(D2CLIENT_SoundRecordCount);
    const size_t index = id >= 0 && id < count ? static_cast<size_t>(id) : 0;
    return reinterpret_cast<const SoundRecord*>(records + index * sizeof(SoundRecord));
}

void ResetSoundThrottle() {
    for (Window& slot : gSoundSlots) slot = Window{};
    gSharedWindow = gNeutralWindow = gGetHitWindow = gAttackWindow = Window{};
}

uint32_t MRVN_STDCALL ThrottleSoundPlayback(void* request) {
    const uint32_t now = plat::TickCount();
    int32_t id = -1;
    if (request != nullptr) std::memcpy(&id, static_cast<const uint8_t*>(request) + kSoundRequestIdOffset, sizeof id);
    if (id >= 0 && id < kSoundSlots) {
        Window& slot = gSoundSlots[id];
        if (IsOpen(slot, now, kSoundSlotMs)) return 0;
        Open(slot, now, kSoundSlotMs);
    }
    const SoundRecord* record = SoundRecordOf(id);
    if (record != nullptr) {
        uint32_t length = 0;
        if (Window* window = GroupWindowOf(id, record, length)) {
            if (IsOpen(*window, now, length)) return 0;
            Open(*window, now, length);
        }
    }
    return D2CLIENT_Off5D7A0(request);
}

uint32_t MRVN_STDCALL WatchActionRate(uint32_t a, uint32_t b) {
    Unit* player = D2CLIENT_GetPlayerUnit();
    if (PlayerData* data = PlayerDataOf(player)) {
        const uint32_t now = plat::TickCount();
        // Past the end unless the end lies within one window from now (wrap-safe).
        if (data->actionWindowEnd - now > kActionWindowMs) {
            data->actionCount = 0;
            data->actionWindowEnd = now + kActionWindowMs;
        }
        if (++data->actionCount > kActionsPerWindow) {
            data->actionCount = 0;
            RateWarning warning{};
            warning.id = kRateWarningId;
            warning.zero = 0;
            MrvnOut_D2CLIENT_SendPacket(&warning, sizeof warning);
        }
    }
    return D2CLIENT_Off61D00(a, b);
}

void MRVN_STDCALL AdjustWideScreenOffsets() {
    if (MRVN_HOST_VARIABLE(D2CLIENT_ScreenWidth) != kWideScreenWidth) return;
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C1E8) = kWideOffsetX;
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C1EC) = kWideOffsetY;
}

int32_t MRVN_STDCALL AdjustWideLayoutAndQuery() {
    AdjustWideScreenOffsets();
    return D2CLIENT_OffBE350(1, 0);
}

}   // namespace mrvn
