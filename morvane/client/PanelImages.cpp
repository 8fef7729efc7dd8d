/*
 * Loads the panel images on demand from fixed archive paths, one path per PanelImage value, and
 * caches their handles in atomics. The window thread draws with these handles and the tick thread
 * drops them. DrawPanelFrame draws one frame through a host frame record built on the stack.
 * SetPanelFrameHeight rewrites a height in the loaded image itself. Dropping only forgets the
 * handles, so the next use loads each image again.
 */
#include "morvane/client/PanelImages.h"

#include <atomic>

#include "morvane/binding/Bridges.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostWord.h"
#include "morvane/binding/records/ClientRecords.h"

namespace mrvn {

namespace {

constexpr int32_t kDrawModeNormal = 5;

constexpr const char* kPanelImagePaths[] = {
    "DATA\\GLOBAL\\ui\\SPELLS\\skillicons_mini",
    // The Controls screen's arrows and thumb, frames in ControlsScreenDraw.cpp; the
    // path is not confirmed against the host's archives.
    "DATA\\GLOBAL\\ui\\MENU\\scrollbar",
    "DATA\\GLOBAL\\ui\\menu\\desecratepanel",
    "DATA\\GLOBAL\\ui\\PANEL\\potiondots_dots",
    "DATA\\GLOBAL\\ui\\PANEL\\potiondots_bar",
    "DATA\\GLOBAL\\ui\\panel\\buysellbtn",
    "DATA\\GLOBAL\\ui\\panel\\stashtabs",
    "DATA\\GLOBAL\\ui\\menu\\800helpborder",
    "DATA\\GLOBAL\\ui\\menu\\helpyellowbullet",
    "DATA\\GLOBAL\\ui\\menu\\helpwhitebullet",
    "DATA\\GLOBAL\\ui\\panel\\invchar6",
    "DATA\\GLOBAL\\items\\invrsIst",
    "DATA\\GLOBAL\\items\\invmss",
    "DATA\\GLOBAL\\ui\\cursor\\ohand",
    "DATA\\GLOBAL\\items\\invbox",
    "DATA\\GLOBAL\\items\\invch1",
    "DATA\\GLOBAL\\items\\invch2",
    "DATA\\GLOBAL\\items\\invch3",
    "DATA\\GLOBAL\\items\\invgsva",
    "DATA\\GLOBAL\\items\\invgsvb",
    "DATA\\GLOBAL\\items\\invgsvc",
    "DATA\\GLOBAL\\items\\invgsvds",
    "DATA\\GLOBAL\\items\\invgsves",
    "DATA\\GLOBAL\\items\\invrsEl",
    "DATA\\GLOBAL\\items\\invrsLem",
    "DATA\\GLOBAL\\items\\invrsPul",
    "DATA\\GLOBAL\\items\\invrsCham",
    "DATA\\GLOBAL\\items\\invjw2",
    "DATA\\GLOBAL\\items\\invjewf",
    "DATA\\GLOBAL\\items\\invkey",
    "DATA\\GLOBAL\\items\\invlbox",
    "DATA\\GLOBAL\\items\\invlpp",
    "DATA\\GLOBAL\\items\\invwss",
};
// Adding a PanelImage value without its path, or a path without its value, fails to compile.
static_assert(std::size(kPanelImagePaths) == static_cast<size_t>(PanelImage::Count), "one path per image");

// Drawn on the window thread and dropped on the tick thread.
std::atomic<void*> gPanelImages[static_cast<size_t>(PanelImage::Count)] = {};

}   // namespace

void* GetPanelImage(PanelImage image) noexcept {
    const auto index = static_cast<size_t>(image);
    // An index past the table answers null; nothing is loaded for it.
    if (index >= std::size(gPanelImages)) return nullptr;
    void* handle = gPanelImages[index].load(std::memory_order_acquire);
    if (handle != nullptr) return handle;
    // A load that fails is not cached, so every later call tries again. A successful load is
    // published with release ordering and read back with acquire.
    handle = MrvnOut_D2CLIENT_LoadUiImage(kPanelImagePaths[index], 0);
    if (handle != nullptr) gPanelImages[index].store(handle, std::memory_order_release);
    return handle;
}

bool DrawPanelFrame(PanelImage image, int32_t frame, int32_t x, int32_t y) noexcept {
    void* handle = GetPanelImage(image);
    if (handle == nullptr) return false;
    // The record lives in a zeroed, 4-aligned buffer of kImageFrameBytes; only the image and the
    // frame are set, and every other field stays 0.
    alignas(4) uint8_t recordBytes[kImageFrameBytes] = {};
    auto& record = *reinterpret_cast<ImageFrame*>(recordBytes);
    record.image = handle;
    record.frame = frame;
    D2GFX_DrawImage(&record, x, y, -1, kDrawModeNormal, 0);
    return true;
}

namespace {

// The host's header of one frame of a loaded image (D2CMP_GetImageFrame): the
// frame's width and height in pixels, which its draws use. The offsets are
// not confirmed against the host.
#define MRVN_IMAGE_FRAME_HEADER_ROWS(X) \
    X(width, 0x04, int32_t)             \
    X(height, 0x08, int32_t)
MRVN_HOST_VIEW(ImageFrameHeader, MRVN_IMAGE_FRAME_HEADER_ROWS)

}   // namespace

bool SetPanelFrameHeight(PanelImage image, int32_t frame, int32_t height) noexcept {
    void* handle = GetPanelImage(image);
    if (handle == nullptr) return false;
    // A null frame header, for example for a frame the image lacks, answers false and changes
    // nothing.
    auto* header = static_cast<ImageFrameHeader*>(D2CMP_GetImageFrame(handle, frame));
    if (header == nullptr) return false;
    // The height is written into the loaded image, so every later draw of that frame uses it until
    // the image is loaded again.
    header->height = height;
    return true;
}

void DropPanelImages() noexcept {
    // Only the cached handles are cleared; GetPanelImage loads each image again on its next call.
    for (std::atomic<void*>& handle : gPanelImages) handle.store(nullptr, std::memory_order_release);
}

}   // namespace mrvn
