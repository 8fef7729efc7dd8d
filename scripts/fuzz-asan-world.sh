#!/usr/bin/env bash
# The world fuzz targets (chat log, key files, chat commands, messages) with
# the whole game side under AddressSanitizer: the linux-i386 game side,
# simulated host and world are compiled once more by g++ with
# -fsanitize=address into build/linux-i386-asan, and the targets link those
# libraries instead of the plain ones (scripts/fuzz.sh links the plain ones:
# a full sanitized build is too slow for every run). A stray write anywhere
# in the game side, the simulated host or the world is then reported where
# it happens, not when libFuzzer later trips over what it broke.
#
#   scripts/fuzz-asan-world.sh                       every world target, MRVN_FUZZ_SECONDS each (default 900)
#   MRVN_FUZZ_SECONDS=60 scripts/fuzz-asan-world.sh messages_32
#   scripts/fuzz-asan-world.sh --build-only          build, run nothing
#   MRVN_FUZZ_WORLD_BUILD=build/linux-i386 MRVN_FUZZ_QUARANTINE_MB=64 scripts/fuzz-asan-world.sh messages_32
#                                                    the plain world, freed blocks held back
#
# g++'s instrumentation calls clang's AddressSanitizer runtime (both speak the
# runtime's version 8 interface), so the one runtime libFuzzer links serves
# both. Run with the same options as scripts/fuzz.sh uses for the 32-bit
# targets under qemu-user (no leak detection, no quarantine); after each run
# the grown corpus is replayed once more with the allocator's totals printed
# at exit, once per input and again with every input run many times, which
# shows memory kept from one input to the next without LeakSanitizer.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${MRVN_FUZZ_SECONDS:-900}
jobs=${MRVN_BUILD_JOBS:-3}
build_only=0
only=()
for arg in "$@"; do
  case $arg in
    --build-only) build_only=1 ;;
    *) only+=("$arg") ;;
  esac
done

command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing: run scripts/setup.sh" >&2; exit 1; }

# MRVN_FUZZ_WORLD_BUILD names a linux-i386 build folder whose world (built
# already) is linked instead, for a comparison with the plain world; its runs
# work in a folder of their own.
if [ -n "${MRVN_FUZZ_WORLD_BUILD:-}" ]; then
  world=$(realpath "$MRVN_FUZZ_WORLD_BUILD")
  build=$root/build/fuzz-plain-world
  sanitized=0
else
  world=$root/build/linux-i386-asan
  build=$root/build/fuzz-asan-world
  sanitized=1
  asan_flags="-m32 -fsanitize=address -fno-omit-frame-pointer -O1 -g"
  { cmake -S . -B "$world" -G Ninja --toolchain cmake/toolchains/linux-i386.cmake -DCMAKE_BUILD_TYPE=None \
      -DCMAKE_C_FLAGS="$asan_flags" -DCMAKE_CXX_FLAGS="$asan_flags" >/dev/null &&
    cmake --build "$world" -j "$jobs" --target morvane_code simhost mrvn_world mrvn_third_party >/dev/null; } ||
    { echo "fuzz: the sanitized linux-i386 world did not build ($world)" >&2; exit 1; }
fi

targets=(chat_log_32 key_files_32 chat_commands_32 messages_32)
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMRVN_FUZZ_PLANTED_FAULT=OFF -DMRVN_WORLD_BUILD="$world" >/dev/null || exit 1
cmake --build "$build" -j "$jobs" $(printf -- '--target %s ' "${targets[@]}") >/dev/null ||
  { cmake --build "$build" -j 1 $(printf -- '--target %s ' "${targets[@]}"); exit 1; }
# The sanitized world must really be what the targets link.
for library in tests/libmrvn_world.a morvane/libmorvane_code.a simhost/libsimhost.a libmrvn_third_party.a; do
  [ -f "$world/$library" ] || { echo "fuzz: $world/$library is missing" >&2; exit 1; }
  [ $sanitized = 1 ] || continue
  # grep -c reads nm's whole output: grep -q would stop nm early with a
  # broken pipe, which pipefail takes for a failed check.
  nm "$world/$library" 2>/dev/null | grep -c ' U __asan_report_store4$' >/dev/null ||
    { echo "fuzz: $world/$library is not built with AddressSanitizer" >&2; exit 1; }
done
[ $build_only = 1 ] && { echo "fuzz: built in $build"; exit 0; }

work=$build/work
# MRVN_FUZZ_QUARANTINE_MB: freed blocks AddressSanitizer holds back (0 as in
# scripts/fuzz.sh; with some, a block freed twice or written after its free
# is caught even in code without the instrumentation, as long as it waits).
options=detect_leaks=0:allocator_may_return_null=1:quarantine_size_mb=${MRVN_FUZZ_QUARANTINE_MB:-0}
failed=0
# target, folder, max_len
run() {
  local target=$1 folder=$2 max_len=$3
  if [ ${#only[@]} -gt 0 ] && ! printf '%s\n' "${only[@]}" | grep -qx "$target"; then return 0; fi
  local dir=$work/$target started=$SECONDS
  rm -rf "$dir/artifacts"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  local log=$dir/log.txt
  ASAN_OPTIONS=$options UBSAN_OPTIONS=print_stacktrace=1 \
    timeout -s KILL $((seconds + 600)) "$build/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=0 \
    -malloc_limit_mb=2048 -max_len="$max_len" -dict="$root/fuzz/$folder/$folder.dict" -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/" "$dir/corpus" "$root/fuzz/$folder/corpus" >"$log" 2>&1
  local status=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  if [ $status = 0 ]; then
    echo "fuzz: $target ($([ $sanitized = 1 ] && echo sanitized || echo plain) world): ok, ${runs:-?} inputs in $((SECONDS - started)) s;" \
      "rss at the start and the end: $(grep -o 'rss: [0-9]*Mb' "$log" | sed -n '1p;$p' | tr '\n' ' ')"
  else
    failed=1
    echo "fuzz: $target ($([ $sanitized = 1 ] && echo sanitized || echo plain) world): FAILED (exit $status) after $((SECONDS - started)) s; see $log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|.*libFuzzer: )' "$log" | head -10
    for artifact in "$dir"/artifacts/*; do
      [ -f "$artifact" ] && echo "fuzz: reproducer $artifact; run it again with: $build/$target $artifact"
    done
    return
  fi
  # Memory kept between inputs: the allocator's call counts at exit after
  # every input of the corpus once and after each of them run 10 times; the
  # allocations never freed grow with the repeats only when an input keeps
  # memory.
  local inputs=("$dir"/corpus/*) kept=()
  for repeat in 1 10; do
    ASAN_OPTIONS=$options:print_stats=1:atexit=1 timeout -s KILL 900 "$build/$target" -rss_limit_mb=0 \
      -runs=$repeat "${inputs[@]}" >"$dir/stats-$repeat.txt" 2>&1
    local mallocs frees
    mallocs=$(sed -n 's/^Stats: .*malloced .* by \([0-9]*\) calls$/\1/p' "$dir/stats-$repeat.txt" | tail -1)
    frees=$(sed -n 's/^Stats: [0-9]*M freed by \([0-9]*\) calls$/\1/p' "$dir/stats-$repeat.txt" | tail -1)
    kept+=("$((${mallocs:-0} - ${frees:-0}))")
    echo "fuzz: $target: ${#inputs[@]} inputs x $repeat: ${mallocs:-?} allocations, ${frees:-?} frees"
  done
  echo "fuzz: $target: blocks not freed at exit: ${kept[0]} after one pass, ${kept[1]} after ten"
}

run chat_log_32 chatlog 100000
run key_files_32 keyfiles 4096
run chat_commands_32 chatcmd 1024
run messages_32 messages 512
exit $failed
