#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs each for a bounded time. Not part of the normal build or of test.sh.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   run each target SECONDS (default $FUZZ_SECONDS or 60)
#   scripts/fuzz.sh --keep-going [SECONDS] [TARGET...]
#                                           the same, but a finding does not end the target's run
#                                           (libFuzzer's fork mode): every one found is kept
#   scripts/fuzz.sh --merge [TARGET...]     fold what the runs found into fuzz/corpus/, keeping only
#                                           inputs that add coverage edges
#
# Targets: fuzz_report_template fuzz_sifre_coz fuzz_workbook. New inputs go to
# build-fuzz/corpus/<target>/, crashes, hangs and leaks to build-fuzz/crashes/<target>/; the
# seeds in fuzz/corpus/<target>/ are only read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

merge=0
keep_going=()
case "${1:-}" in
  --merge) merge=1; shift ;;
  --keep-going) keep_going=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1); shift ;;
esac
seconds=${FUZZ_SECONDS:-60}
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
all_targets=(fuzz_report_template fuzz_sifre_coz fuzz_workbook)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

# The project's own packages, then clang with its libFuzzer and sanitizer runtimes.
"$root/scripts/install-deps.sh"
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Eksik paketler kuruluyor: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build=$root/build-fuzz
# Every library gets coverage and sanitizers; the targets add -fsanitize=fuzzer themselves.
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$sanitize" \
    -DKORVAN_FUZZ=ON
fi
build_targets=()
for t in "${targets[@]}"; do
  case " ${all_targets[*]} " in
    *" $t "*) build_targets+=(--target "$t") ;;
    *) echo "Bilinmeyen hedef: $t (${all_targets[*]})" >&2; exit 2 ;;
  esac
done
cmake --build "$build" "${build_targets[@]}" -j "$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8

failed=()
for t in "${targets[@]}"; do
  exe=$build/fuzz/$t
  seeds=$root/fuzz/corpus/$t
  work=$build/corpus/$t
  crashes=$build/crashes/$t
  mkdir -p "$work" "$crashes" "$seeds"
  dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=("-dict=$root/fuzz/$t.dict")

  if [ $merge -eq 1 ]; then
    echo "== $t: merging $work into $seeds"
    # Edges only (no hit counts): far fewer files for nearly the same coverage.
    "$exe" -merge=1 -use_counters=0 "${dict[@]}" "$seeds" "$work" 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new files' || true
    continue
  fi

  echo "== $t: ${seconds}s, corpus $work + $seeds, crashes to $crashes/"
  log=$build/$t.log
  stamp=$build/$t.started
  touch "$stamp"
  # -timeout: one input running longer than this is a hang. Limits keep a memory blow-up a finding.
  if "$exe" "$work" "$seeds" "${dict[@]}" "${keep_going[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$crashes/" >"$log" 2>&1; then
    status=ok
  else
    status=FAILED
    failed+=("$t")
  fi
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log" | tail -n 2 || true
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
  # Fork mode reports its progress on lines of its own.
  grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true
  found=$(find "$crashes" -type f -newer "$stamp" | wc -l)
  [ "$found" -gt 0 ] && status=FAILED && [[ " ${failed[*]} " != *" $t "* ]] && failed+=("$t")
  echo "   $status, $found new finding(s) in $crashes (log: $log)"
  if [ "$status" = FAILED ]; then
    grep -E 'ERROR:|SUMMARY:|runtime error|fuzz_[a-z_]+: |Test unit written' "$log" | sort | uniq -c | sort -rn | head -n 10 || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Bulgu var: ${failed[*]} (build-fuzz/crashes/)"
  exit 1
fi
