// Whether this 32-bit process runs natively or through qemu-user.
#pragma once
#ifdef __cplusplus
extern "C" {
#endif
// "native", "emulated (qemu-user)", or "unknown (...)" with the reason.
const char* mrvn_code_kind(void);
#ifdef __cplusplus
}
#endif
