#include "morvane/client/PanelImages.h"

#include <atomic>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostWord.h"

namespace mrvn {

namespace {

constexpr const char* kPanelImagePaths[] = {
    "DATA\\GLOBAL\\ui\\SPELLS\\skillicons_mini",
    // The Controls screen's arrows and thumb, frames in ControlsScreenDraw.cpp; the
    // path is not confirmed against the host's archives.
    "DATA\\GLOBAL\\ui\\MENU\\scrollbar",
    "DATA\\GLOBAL\\ui\\menu\\desecratepanel",
};
static_assert(std::size(kPanelImagePaths) == static_cast<size_t>(PanelImage::Count), "one path per image");

// Drawn on the window thread and dropped on the tick thread.
std::atomic<void*> gPanelImages[static_cast<size_t>(PanelImage::Count)] = {};

}   // namespace

void* GetPanelImage(PanelImage image) noexcept {
    const auto index = static_cast<size_t>(image);
    if (index >= std::size(gPanelImages)) return nullptr;
    void* handle = gPanelImages[index].load(std::memory_order_acquire);
    if (handle != nullptr) return handle;
    handle = FromHostWord<void>(MrvnOut_D2CLIENT_LoadUiImage(HostWord(kPanelImagePaths[index]), 0));
    if (handle != nullptr) gPanelImages[index].store(handle, std::memory_order_release);
    return handle;
}

void DropPanelImages() noexcept {
    for (std::atomic<void*>& handle : gPanelImages) handle.store(nullptr, std::memory_order_release);
}

}   // namespace mrvn
