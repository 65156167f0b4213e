#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (address and undefined-
# behaviour checks on) and runs each for a while, starting from its seeds.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 10; longer runs by hand)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, skipping"
  exit 0
fi
cmake -S . -B build-fuzz -DPIRKEL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# target name -> seed folder
targets=(
  "fuzz_registry_file tests/registry/corpus"
  "fuzz_pack_targa tests/render/fuzz_corpus"
  "fuzz_ini tests/inifile/corpus"
  "fuzz_archive tests/archive/corpus"
  "fuzz_wave tests/audio/wave_corpus"
  "fuzz_scene tests/scene/corpus"
  "fuzz_scenec tests/scene/corpus"
  "fuzz_pad_mapping tests/gamepad/corpus"
)
names=()
for t in "${targets[@]}"; do names+=("${t%% *}"); done
cmake --build build-fuzz -j"$(nproc)" --target "${names[@]}"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy PIRKEL_NONINTERACTIVE=1
status=0
for t in "${targets[@]}"; do
  name="${t%% *}"
  seeds="${t#* }"
  work=$(mktemp -d)
  cp -r "$seeds"/. "$work"/ 2>/dev/null || true
  echo "fuzz: $name for ${seconds}s"
  if ! build-fuzz/fuzz/"$name" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="build-fuzz/$name-" "$work" >"build-fuzz/$name.log" 2>&1; then
    echo "fuzz: $name FAILED (see build-fuzz/$name.log)"
    tail -20 "build-fuzz/$name.log"
    status=1
  fi
  rm -rf "$work"
done
exit $status
