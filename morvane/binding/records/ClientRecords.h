// Records of the game client: the image-frame record its image draws take,
// the rectangle of its frame border and the launcher's game record.
#pragma once
#include "morvane/binding/records/Forward.h"
#include "morvane/binding/records/HostRecord.h"

namespace mrvn {

// An image and one of its frames, as the host's image draws take it.
#define MRVN_IMAGE_FRAME_ROWS(X) \
    X(frame, 0x00, int32_t)      \
    X(image, 0x34, void*)
MRVN_HOST_VIEW(ImageFrame, MRVN_IMAGE_FRAME_ROWS)

// The rectangle the host's frame border is drawn around (its one register
// argument points at it). The order of the four edges is not confirmed
// against the host: Windows' RECT order is assumed.
#define MRVN_BORDER_RECT_ROWS(X) \
    X(left, 0x00, int32_t)       \
    X(top, 0x04, int32_t)        \
    X(right, 0x08, int32_t)      \
    X(bottom, 0x0C, int32_t)
MRVN_HOST_RECORD(BorderRect, 0x10, MRVN_BORDER_RECT_ROWS)

// The launcher's record of the game being joined (D2LAUNCH_GameInfo). Only
// whether its text at +0x1B is empty is read, so only its first character is
// a row.
#define MRVN_GAME_INFO_ROWS(X) X(text, 0x1B, char)
MRVN_HOST_VIEW(GameInfo, MRVN_GAME_INFO_ROWS)

}   // namespace mrvn
