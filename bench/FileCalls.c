/* The C library's file-system entries, defined by this program so that each
   call is counted (while counting is on) and handed on to the C library's own
   definition. No C library header that declares them is included here, so
   the definitions take their arguments as plain words and pointers. */
#define _GNU_SOURCE
#include <dlfcn.h>

int gMrvnBenchCountFileCalls = 0;
/* While set, a flush to the disk returns at once: a save as it was before it
   flushed its temporary file. */
int gMrvnBenchSkipFlushes = 0;

/* clang-format off */
#define MRVN_FILE_CALLS(X) \
    X(open) X(open64) X(openat) X(openat64) X(creat) X(creat64) X(fopen) X(fopen64) X(freopen) X(freopen64) X(fclose) X(close) \
    X(read) X(write) X(readv) X(writev) X(pread) X(pread64) X(pwrite) X(pwrite64) X(lseek) X(lseek64) \
    X(stat) X(stat64) X(lstat) X(lstat64) X(fstat) X(fstat64) X(fstatat) X(fstatat64) X(statx) \
    X(__xstat) X(__xstat64) X(__lxstat) X(__lxstat64) X(__fxstat) X(__fxstat64) X(__fxstatat64) X(access) X(faccessat) \
    X(rename) X(renameat) X(renameat2) X(unlink) X(unlinkat) X(remove) X(mkdir) X(rmdir) \
    X(fsync) X(fdatasync) X(ftruncate) X(ftruncate64) X(truncate) X(truncate64) X(fcntl) X(fcntl64) \
    X(opendir) X(readdir) X(readdir64) X(closedir) X(realpath)
/* clang-format on */

#define MRVN_ENUM(name) kCall_##name,
enum { MRVN_FILE_CALLS(MRVN_ENUM) kFileCallKinds };
#undef MRVN_ENUM

#define MRVN_NAME(name) #name,
const char* const gMrvnBenchFileCallNames[] = {MRVN_FILE_CALLS(MRVN_NAME)};
#undef MRVN_NAME
const int gMrvnBenchFileCallKinds = kFileCallKinds;
int gMrvnBenchFileCalls[kFileCallKinds];

typedef long long (*Forward)(long, long, long, long, long);

/* The C library's definition of `name`, looked up once. */
static Forward Next(int kind, const char* name) {
    static void* next[kFileCallKinds];
    if (!next[kind]) next[kind] = dlsym(RTLD_NEXT, name);
    return (Forward)next[kind];
}

/* Every entry takes at most five word-sized arguments (an open's mode is
   read as one; a 64-bit offset takes two; a 64-bit result comes back in
   edx:eax, which the 64-bit return type keeps). Extra words are harmless under
   the i386 calling convention: the caller removes them. */
#define MRVN_DEFINE(name)                                                                                        \
    long long name(long a, long b, long c, long d, long e) {                                                     \
        if (gMrvnBenchCountFileCalls) ++gMrvnBenchFileCalls[kCall_##name];                                       \
        if (gMrvnBenchSkipFlushes && (kCall_##name == kCall_fsync || kCall_##name == kCall_fdatasync)) return 0; \
        return Next(kCall_##name, #name)(a, b, c, d, e);                                                         \
    }
MRVN_FILE_CALLS(MRVN_DEFINE)
#undef MRVN_DEFINE
