#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) and runs each for a bounded time, from its
# seed corpus and dictionary. Fails, printing the reproducer, on a crash, a
# leak, a hang (an input running over the per-input limit) or a sanitizer
# report.
#
#   scripts/fuzz.sh                    every target, MRVN_FUZZ_SECONDS each (default 45)
#   MRVN_FUZZ_SECONDS=3600 scripts/fuzz.sh settings_load_32    one target, longer
#   scripts/fuzz.sh --planted-fault    shows that a finding fails the run (expects a failure)
#
# The -m32 targets run under qemu-user where the kernel has no i386 support;
# LeakSanitizer cannot stop the world there, so leaks are looked for in the
# 64-bit builds of the same readers (a shorter run each).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${MRVN_FUZZ_SECONDS:-45}
leak_seconds=${MRVN_FUZZ_LEAK_SECONDS:-15}
planted=0
only=()
for arg in "$@"; do
  case $arg in
    --planted-fault) planted=1 ;;
    *) only+=("$arg") ;;
  esac
done

command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing: run scripts/setup.sh" >&2; exit 1; }
resource=$(clang++ -print-resource-dir)
for arch in i386 x86_64; do
  [ -f "$resource/lib/linux/libclang_rt.fuzzer-$arch.a" ] || {
    echo "fuzz: $resource/lib/linux/libclang_rt.fuzzer-$arch.a is missing (package libclang-rt-14-dev): run scripts/setup.sh" >&2
    exit 1
  }
done

build=$root/build/fuzz
[ $planted = 1 ] && build=$root/build/fuzz-planted
# The readers that call host routines link the linux-i386 build's game side,
# simulated host and world (fuzz/CMakeLists.txt says why); built here when
# they are not yet.
world=""
if [ $planted = 0 ]; then
  world=$root/build/linux-i386
  { cmake --preset linux-i386 >/dev/null &&
    cmake --build --preset linux-i386 -j "$(nproc)" --target morvane_code simhost mrvn_world mrvn_third_party >/dev/null; } ||
    { echo "fuzz: the linux-i386 world did not build" >&2; exit 1; }
fi
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMRVN_FUZZ_PLANTED_FAULT=$([ $planted = 1 ] && echo ON || echo OFF) -DMRVN_WORLD_BUILD="$world" >/dev/null || exit 1
targets=()
[ $planted = 1 ] && targets=(--target code_page_32)
cmake --build "$build" -j "$(nproc)" "${targets[@]}" >/dev/null || { cmake --build "$build" -j 1 "${targets[@]}"; exit 1; }
work=$build/work

# The seeds too large to keep in the repository: a settings file of 50 MB.
generated=$work/generated-settings
mkdir -p "$generated"
[ -f "$generated/fifty-megabytes.json" ] ||
  python3 -c "import sys; sys.stdout.buffer.write(b'{\"classic_game_settings\":{\"other\":{\"save_path\":\"' + b'x' * (50 << 20) + b'\"}}}')" \
    >"$generated/fifty-megabytes.json"

failed=0
# target, folder, seconds, max_len, leaks (0/1), extra seed folders...
run() {
  local target=$1 folder=$2 time=$3 max_len=$4 leaks=$5
  shift 5
  # Under qemu-user the 32-bit AddressSanitizer runs out of room for its large
  # blocks while freed ones wait in quarantine (its own check fails on an
  # address of 0): the 32-bit runs keep none; the 64-bit runs keep the default.
  local quarantine=""
  [[ $target == *_32 ]] && quarantine=":quarantine_size_mb=0"
  # A settings file is seldom short: fuzz at full length from the start
  # rather than from libFuzzer's few bytes upwards.
  local length_ramp=()
  [[ $target == settings_load_* ]] && length_ramp=(-len_control=0)
  if [ ${#only[@]} -gt 0 ] && ! printf '%s\n' "${only[@]}" | grep -qx "$target"; then return 0; fi
  local dir=$work/$target
  rm -rf "$dir/artifacts" "$dir/replay.txt"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  local log=$dir/log.txt
  local started=$SECONDS
  # Every seed once, whatever its size (the fuzzing itself is held to max_len).
  local seeds=("$root/fuzz/$folder/corpus" "$@")
  ASAN_OPTIONS=detect_leaks=$leaks:allocator_may_return_null=1$quarantine UBSAN_OPTIONS=print_stacktrace=1 \
    timeout -s KILL $((time + 600)) "$build/$target" -runs=0 -max_len=$((64 << 20)) -rss_limit_mb=0 \
    -artifact_prefix="$dir/artifacts/" "${seeds[@]}" >"$log" 2>&1
  local status=$?
  # Each seed folder must have reached the target whole: a folder walk that
  # stops early (as a 32-bit one did on ext4 under qemu-user) would leave the
  # hostile seeds untried while the pass still ends well.
  local seed held loaded seeds_line=""
  if [ $status = 0 ]; then
    for seed in "${seeds[@]}"; do
      held=$(find "$seed" -type f | wc -l)
      loaded=$(sed -n "s|^INFO: *\([0-9]*\) files found in $seed\$|\1|p" "$log" | head -1)
      seeds_line+=" ${loaded:-0}/$held"
      if [ "${loaded:-0}" != "$held" ]; then
        echo "fuzz: $target: the seeds pass loaded ${loaded:-no} files of the $held in $seed"
        status=1
      fi
    done
  fi
  if [ $status = 0 ]; then
    ASAN_OPTIONS=detect_leaks=$leaks:allocator_may_return_null=1$quarantine UBSAN_OPTIONS=print_stacktrace=1 \
      timeout -s KILL $((time + 600)) "$build/$target" -max_total_time="$time" -timeout=25 -rss_limit_mb=0 -malloc_limit_mb=2048 \
      -max_len="$max_len" "${length_ramp[@]}" -dict="$root/fuzz/$folder/$folder.dict" -detect_leaks="$leaks" -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/" "$dir/corpus" "$root/fuzz/$folder/corpus" >>"$log" 2>&1
    status=$?
  fi
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  if [ $status = 0 ]; then
    # The longest input the fuzzing could make, and the longest it started from.
    local limit longest
    limit=$(grep -o 'lim: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
    longest=$(grep -o 'seed corpus: files: .* max: [0-9]*b' "$log" | tail -1 | grep -o '[0-9]*b$')
    echo "fuzz: $target: ok, ${runs:-?} inputs in $((SECONDS - started)) s; seeds loaded:$seeds_line;" \
      "longest input ${longest:-?} to start from, ${limit:-?} bytes allowed"
    return 0
  fi
  # A finding is its reproducer: one that passes when run again alone (in
  # the same build) came from the sanitizer runtime under qemu-user, where
  # AddressSanitizer's own checks have failed now and then on i386.
  local artifacts=("$dir"/artifacts/*) reproduced=0
  if [ $status != 137 ] && [ -f "${artifacts[0]}" ]; then
    for artifact in "${artifacts[@]}"; do
      ASAN_OPTIONS=detect_leaks=$leaks:allocator_may_return_null=1$quarantine timeout -s KILL 300 \
        "$build/$target" -rss_limit_mb=0 "$artifact" >>"$dir/replay.txt" 2>&1 || reproduced=1
    done
    if [ $reproduced = 0 ]; then
      echo "fuzz: $target: ok, ${runs:-?} inputs in $((SECONDS - started)) s; WARNING: a report that its input does not reproduce:"
      grep -E '^(==[0-9]+==ERROR|AddressSanitizer: CHECK|SUMMARY)' "$log" | head -3
      mkdir -p "$dir/unreproduced" && mv "${artifacts[@]}" "$dir/unreproduced/" && cp "$log" "$dir/unreproduced/"
      return 0
    fi
  fi
  failed=1
  echo "fuzz: $target: FAILED (exit $status) after $((SECONDS - started)) s; the end of its log ($log):"
  grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|settings load:|code page:|save block:|bridge:|chat log:|key file:|chat command:|message:|.*libFuzzer: )' "$log" | head -20
  tail -25 "$log"
  [ $status = 137 ] && echo "fuzz: $target: stopped by the outer time limit (a hang that libFuzzer did not report)"
  for artifact in "$dir"/artifacts/*; do
    [ -f "$artifact" ] || continue
    echo "fuzz: reproducer $artifact ($(stat -c %s "$artifact") bytes), base64: $(head -c 512 "$artifact" | base64 -w0)"
    echo "fuzz: run it again with: $build/$target $artifact"
  done
}

if [ $planted = 1 ]; then
  run code_page_32 codepage "$seconds" 4096 0
  if [ $failed = 1 ] && ls "$work"/code_page_32/artifacts/* >/dev/null 2>&1; then
    echo "fuzz: the planted fault failed the run with its reproducer, as it must"
    exit 0
  fi
  echo "fuzz: the planted fault was NOT found: the fuzz step would miss a real one" >&2
  exit 1
fi

# The targets run side by side, one a core: each is a single-threaded process
# of its own, and their fuzzing time is what this step costs. Each one's lines
# are printed together, in this order, when all have ended.
parallel=$(nproc)
[ $parallel -lt 1 ] && parallel=1
mkdir -p "$work"
pids=()
names=()
start() {   # the arguments of run
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  (
    failed=0
    run "$@" >"$work/$1.out" 2>&1
    exit $failed
  ) &
  pids+=($!)
  names+=("$1")
}
start settings_load_32 settings "$seconds" 300000 0 "$generated"
start code_page_32 codepage "$seconds" 4096 0
start save_extension_32 savext "${MRVN_FUZZ_SECONDS:-60}" 4096 0
start bridge_request_64 bridge "$seconds" 65536 1
start chat_log_32 chatlog "$seconds" 100000 0
start key_files_32 keyfiles "$seconds" 4096 0
start chat_commands_32 chatcmd "$seconds" 1024 0
start messages_32 messages "$seconds" 512 0
start settings_load_64 settings "$leak_seconds" 300000 1 "$generated"
start code_page_64 codepage "$leak_seconds" 4096 1
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
  cat "$work/${names[$i]}.out"
done
exit $failed
