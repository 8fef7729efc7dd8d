/*
 * Holds, in the host's layouts, the data that patch rows point host code at. It fills that data
 * from the composition root's rows and images, and answers the two questions BuildPatchTable asks
 * of each OwnDataAddress row: where the data lives, and whether it is complete. Until
 * FillOwnPatchData runs, every handler table reports not ready, because the kept rows are empty
 * and the message tables are zero.
 */
#include "morvane/binding/PatchOwnData.h"

#include <algorithm>

namespace mrvn {
namespace {

// The rows table T was last filled from: its readiness asks for each of them.
std::span<const TimedEventHandlerRow> gTimedEventRows;

// A table counts as complete only when no row's handler is zero, so zero-initialized rows count as
// unset.
template <size_t N>
bool AllHandlersSet(const MessageHandlerRecord (&records)[N]) {
    return std::all_of(records, records + N, [](const MessageHandlerRecord& r) { return r.handler != 0; });
}

}   // namespace

uint32_t TimedEventHandlerTable[kTimedEventTypes] = {};
uint8_t gLevelTypeBuffer[kLevelTypeBufferSize] = {};
ControlsScreenTables gControlsScreenTables = {};
CaptureTables gCaptureTables = {};

void FillOwnPatchData(std::span<const TimedEventHandlerRow> timedEvents, const ControlsScreenTables& screenAndMenu,
                      const CaptureTables& capture) {
    gTimedEventRows = timedEvents;
    for (const TimedEventHandlerRow& row : timedEvents) {
        // A row typed outside 0..15 is ignored here, but OwnDataReady then fails on that same row,
        // so table T never becomes ready.
        if (row.type < 0 || row.type >= kTimedEventTypes) continue;
        // A host routine takes precedence over own; a zero result leaves the entry holding what it
        // had.
        const uint32_t handler = row.hostAddress ? static_cast<uint32_t>(row.hostAddress()) : row.own;
        if (handler != 0) TimedEventHandlerTable[row.type] = handler;
    }
    gControlsScreenTables = screenAndMenu;
    gCaptureTables = capture;
}

uintptr_t OwnDataAddress(OwnData data) {
    switch (data) {
        case kTimedEventHandlerTable: return reinterpret_cast<uintptr_t>(&TimedEventHandlerTable);
        case kLevelTypeBuffer: return reinterpret_cast<uintptr_t>(&gLevelTypeBuffer);
        case kControlsScreenTable: return reinterpret_cast<uintptr_t>(&gControlsScreenTables.screen);
        case kMenuTable: return reinterpret_cast<uintptr_t>(&gControlsScreenTables.menu);
        case kCaptureKeyTable: return reinterpret_cast<uintptr_t>(&gCaptureTables.keys);
        case kCaptureButtonTable: return reinterpret_cast<uintptr_t>(&gCaptureTables.buttons);
    }
    // Reached only for a value outside the enum.
    return 0;
}

bool OwnDataReady(OwnData data) {
    switch (data) {
        case kTimedEventHandlerTable:
            // Each kept row's entry must be non-zero; duplicate types just check the same entry
            // again.
            return !gTimedEventRows.empty() &&
                   std::all_of(gTimedEventRows.begin(), gTimedEventRows.end(), [](const TimedEventHandlerRow& row) {
                       return row.type >= 0 && row.type < kTimedEventTypes && TimedEventHandlerTable[row.type] != 0;
                   });
        case kLevelTypeBuffer: return true;
        // A runs into B and C into D, so each pair is ready only as a whole.
        case kControlsScreenTable:
        case kMenuTable:
            return AllHandlersSet(gControlsScreenTables.screen) && AllHandlersSet(gControlsScreenTables.menu);
        case kCaptureKeyTable:
        case kCaptureButtonTable: return AllHandlersSet(gCaptureTables.keys) && AllHandlersSet(gCaptureTables.buttons);
    }
    return false;
}

}   // namespace mrvn
