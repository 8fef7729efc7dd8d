// The mod's player skill sequences; see PlayerSequences.h.
#include "morvane/rules/PlayerSequences.h"

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"

namespace mrvn {
namespace {

// Builds a frame with mode, frame and event in the second, third and fifth fields and zero in the
// first and fourth; the event defaults to 0, so only the frames given 1 carry an event.
constexpr SequenceFrame Frame(uint8_t mode, uint8_t frame, uint8_t event = 0) { return {0, mode, frame, 0, event}; }

// The frames of each kind; the fourth frame of each carries event 1.
constexpr SequenceFrame kFrames23[] = {Frame(10, 4),  Frame(10, 8),  Frame(10, 10), Frame(10, 10, 1),
                                       Frame(10, 10), Frame(10, 11), Frame(10, 12), Frame(10, 13),
                                       Frame(10, 14), Frame(10, 15), Frame(10, 16)};
constexpr SequenceFrame kFrames18[] = {Frame(13, 1),  Frame(13, 4),  Frame(13, 9),  Frame(13, 9, 1),
                                       Frame(13, 10), Frame(13, 11), Frame(13, 12), Frame(13, 13)};
// Kind 23 has eleven frames, kinds 18 and 6 have eight each; TableOf reads the count from the
// array length, so adding or removing a frame here needs no edit elsewhere.
constexpr SequenceFrame kFrames6[] = {Frame(10, 1),  Frame(10, 7),  Frame(10, 9),  Frame(10, 9, 1),
                                      Frame(10, 10), Frame(10, 11), Frame(10, 12), Frame(10, 13)};

// Fills all fourteen records with the same frame pointer and the frame count twice, so every
// sequence index of a table yields the same frames; it is constexpr, so the tables are built at
// compile time.
template <size_t N>
constexpr SequenceTable TableOf(const SequenceFrame (&frames)[N]) {
    SequenceTable table{};
    for (SequenceRecord& record : table) record = {frames, static_cast<int32_t>(N), static_cast<int32_t>(N)};
    return table;
}

// Constant data in the module image: it exists before any hook runs.
constexpr SequenceTable kTable23 = TableOf(kFrames23);
constexpr SequenceTable kTable18 = TableOf(kFrames18);
constexpr SequenceTable kTable6 = TableOf(kFrames6);

}   // namespace

// Matches the kind by exact value; any other kind, including 0 and negatives, gives null, which
// GetPlayerSequenceRecord reads as "use the host's record".
const SequenceTable* PlayerSequenceTable(int32_t kind) {
    switch (kind) {
        case 23: return &kTable23;
        case 18: return &kTable18;
        case 6: return &kTable6;
        default: return nullptr;
    }
}

// Only a player unit whose active skill has a record reaches the kind lookup; a null unit, a
// non-player or a skill without a record goes straight to the host's record.
const SequenceRecord* GetPlayerSequenceRecord(Unit* unit) {
    UnitSkill* skill = unit != nullptr && unit->type == kUnitPlayer ? D2COMMON_GetUnitActiveSkill(unit) : nullptr;
    if (skill != nullptr && skill->record != nullptr) {
        const int32_t kind = D2COMMON_Off4EC50(skill->record->id);
        // A kind below 1 returns null itself, not the host's record.
        if (kind < 1) return nullptr;
        if (const SequenceTable* table = PlayerSequenceTable(kind)) {
            // The host's index must lie in 0..13; an index of 14 or -1 skips the table and falls
            // through to the host's record.
            const int32_t index = static_cast<int32_t>(MrvnOut_D2COMMON_Off2E790(unit));
            if (index >= 0 && index < kSequenceRecordsPerTable) return &(*table)[index];
        }
    }
    // The host's own record, returned as a 32-bit word and turned back into a pointer.
    return reinterpret_cast<const SequenceRecord*>(static_cast<uintptr_t>(MrvnOut_D2COMMON_Off2E840(unit)));
}

}   // namespace mrvn

// Stdcall entry: the unit word becomes a pointer and the record pointer goes back as a word
// through HostWord.
extern "C" uint32_t MRVN_STDCALL GetPlayerSequenceRecord(uint32_t unit) {
    return mrvn::HostWord(mrvn::GetPlayerSequenceRecord(reinterpret_cast<mrvn::Unit*>(static_cast<uintptr_t>(unit))));
}
