// The options menu's message table: keys and mouse buttons move the
// selection over the host's current page, change values and activate
// entries. Each handler ends its message. They run per message and allocate
// nothing.
#include "morvane/binding/Accessor.h"
#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/PatchOwnData.h"
#include "morvane/client/KeyDispatch.h"   // GameMessage
#include "morvane/client/OptionsMenu.h"

namespace mrvn {
namespace {

constexpr int32_t kNoEntry = -1;
constexpr int32_t kDragRest = 16;

// The entry pressed by the last button down, until the button comes up.
int32_t gPressedEntry = kNoEntry;

struct CurrentPage {
    MenuItem* entries;
    int32_t count;   // 0 without a page
};

CurrentPage Current() {
    const MenuPage* page = MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuEntryCount);
    MenuItem* entries = MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuEntries);
    if (page == nullptr || entries == nullptr || page->count <= 0) return {nullptr, 0};
    return {entries, page->count};
}

// The selected entry, or null when the selection is not on the page.
MenuItem* Selected(const CurrentPage& page) {
    const int32_t selection = MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuSelection);
    return selection >= 0 && selection < page.count ? &page.entries[selection] : nullptr;
}

bool Selectable(const MenuItem& entry) {
    return entry.kind != kMenuTitle && (entry.enable == nullptr || entry.enable() != 0);
}

void PlayMenuSound() { MrvnOut_D2CLIENT_PlaySound(kOptionsMenuSound, 0, 0, 0, 0); }

void EndMessage(GameMessage* message) {
    message->handled = 1;
    message->result = 0;
    STORM_StopMessageDispatch(message);
}

// The next selectable entry in `step` direction, at most one lap; the
// selection stays when there is none.
void MoveSelection(int32_t step) {
    const CurrentPage page = Current();
    if (page.count == 0) return;
    int32_t& selection = MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuSelection);
    const int32_t from = selection >= 0 && selection < page.count ? selection : 0;
    for (int32_t moved = 1; moved < page.count; ++moved) {
        const int32_t index = ((from + step * moved) % page.count + page.count) % page.count;
        if (!Selectable(page.entries[index])) continue;
        selection = index;
        PlayMenuSound();
        return;
    }
}

// Left/Right: a choice wraps around its choices, a slider stays within its
// positions; the change handler and the sound follow only a change.
void StepValue(int32_t step) {
    MenuItem* entry = Selected(Current());
    if (entry == nullptr || entry->count <= 0 || !Selectable(*entry)) return;
    const int32_t last = entry->count - 1;
    const int32_t from = entry->value < 0 ? 0 : entry->value > last ? last : entry->value;
    int32_t to = from + step;
    if (entry->kind == kMenuChoice)
        to = to < 0 ? last : to > last ? 0 : to;
    else if (entry->kind == kMenuSlider)
        to = to < 0 ? 0 : to > last ? last : to;
    else
        return;
    if (to == entry->value) return;
    entry->value = to;
    if (entry->change != nullptr) entry->change(entry);
    PlayMenuSound();
}

void Activate(MenuItem* entry) { MrvnOut_D2CLIENT_ActivateOptionsMenuEntry(entry); }

// The selectable entry under the mouse, or kNoEntry.
int32_t EntryUnderMouse(const CurrentPage& page) {
    const auto index = static_cast<int32_t>(
        MrvnOut_D2CLIENT_OptionsMenuEntryAtY(static_cast<uint32_t>(MRVN_HOST_VARIABLE(D2CLIENT_MouseY))));
    if (index < 0 || index >= page.count || !Selectable(page.entries[index])) return kNoEntry;
    return index;
}

void ResetDrag() {
    MRVN_HOST_VARIABLE(D2CLIENT_OffF46C8) = kDragRest;
    MRVN_HOST_VARIABLE(D2CLIENT_OffF46C4) = kDragRest;
    MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuMouseDown) = 0;
    MRVN_HOST_VARIABLE(D2CLIENT_Off11C06C) = 0;
}

// Every handler: the step, then the message ends. A step that throws leaves the
// message unhandled; the handler's edge (its row in Bridges.table) catches it.
template <class Step>
void Handle(GameMessage* message, Step step) {
    step();
    EndMessage(message);
}

}   // namespace
}   // namespace mrvn

using namespace mrvn;

void MRVN_STDCALL mrvn::OptionsMenuDown(GameMessage* message) {
    Handle(message, [] { MoveSelection(1); });
}
void MRVN_STDCALL mrvn::OptionsMenuUp(GameMessage* message) {
    Handle(message, [] { MoveSelection(-1); });
}
void MRVN_STDCALL mrvn::OptionsMenuLeft(GameMessage* message) {
    Handle(message, [] { StepValue(-1); });
}
void MRVN_STDCALL mrvn::OptionsMenuRight(GameMessage* message) {
    Handle(message, [] { StepValue(1); });
}

void MRVN_STDCALL mrvn::OptionsMenuEnter(GameMessage* message) {
    Handle(message, [] {
        if (MenuItem* entry = Selected(Current())) Activate(entry);
    });
}

// Right after the table was installed only the armed flag is cleared (the
// Esc that opened the menu), except on the options page.
void MRVN_STDCALL mrvn::OptionsMenuEsc(GameMessage* message) {
    Handle(message, [] {
        const MenuItem* optionsPage = OptionsMenuPage(1, gMenuPagesWide).entries;
        const bool onOptionsPage = MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuEntries) == optionsPage;
        MenuItem* back = gMenuBackEntry;
        if ((gMenuEscArmed == 0 || onOptionsPage) && back != nullptr && back->change != nullptr) back->change(back);
        gMenuEscArmed = 0;
    });
}

void MRVN_STDCALL mrvn::OptionsMenuButtonDown(GameMessage* message) {
    Handle(message, [] {
        const CurrentPage page = Current();
        gPressedEntry = EntryUnderMouse(page);
        if (gPressedEntry == kNoEntry) return;
        MRVN_HOST_VARIABLE(D2CLIENT_OptionsMenuSelection) = gPressedEntry;
        // Not confirmed against the host: the entry in ecx, the mouse y on the stack.
        MrvnOut_D2CLIENT_Off64FD0(&page.entries[gPressedEntry],
                                  static_cast<uint32_t>(MRVN_HOST_VARIABLE(D2CLIENT_MouseY)));
    });
}

void MRVN_STDCALL mrvn::OptionsMenuButtonUp(GameMessage* message) {
    Handle(message, [] {
        const CurrentPage page = Current();
        const int32_t pressed = gPressedEntry;
        gPressedEntry = kNoEntry;
        if (pressed != kNoEntry && EntryUnderMouse(page) == pressed) Activate(&page.entries[pressed]);
        ResetDrag();
    });
}
