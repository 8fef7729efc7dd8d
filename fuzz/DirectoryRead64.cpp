// libFuzzer's folder walk is prebuilt for 32-bit code with the 32-bit
// readdir, whose entry cannot hold the 64-bit offsets ext4 hands a 64-bit
// kernel caller. Under qemu-user that caller is the emulator, so the walk
// stops at the first entry (EOVERFLOW) and finds no file at all. The 32-bit
// targets are linked with --wrap=readdir: the walk's calls come here and read
// with the 64-bit call, as the targets' own code would with 64-bit offsets.
#include <dirent.h>

#include <cstring>

extern "C" struct dirent* __wrap_readdir(DIR* folder) {
    static thread_local struct dirent entry;
    const struct dirent64* found = readdir64(folder);
    if (found == nullptr) return nullptr;
    entry.d_ino = static_cast<ino_t>(found->d_ino);
    entry.d_off = 0;   // may not fit; the walk never seeks
    entry.d_reclen = sizeof entry;
    entry.d_type = found->d_type;
    static_assert(sizeof entry.d_name == sizeof found->d_name);
    std::memcpy(entry.d_name, found->d_name, sizeof entry.d_name);
    return &entry;
}
