#!/usr/bin/env bash
# Whether live speech keeps up on models of the real sizes: the recognizer fed in real time on 2, 4
# and 8 cores with base's and small's dimensions (one table row each). Not part of the test
# command: each row takes SPEECH_BENCH_SECONDS (300) plus the model's set-up.
#   bash scripts/speech-keep-up-bench.sh [build folder]   (SPEECH_BENCH_SECONDS=60 for a quick run)
# The generated model files (148 MB and 488 MB) are written once under SPEECH_BENCH_MODELS
# (/tmp/tessivo-speech-bench). Rows for more cores than the script may use are skipped. A row runs
# on the highest-numbered of those cores (a 2-core row on an 8-core machine on cores 6 and 7; under
# `taskset -c 4-7` a 4-core row on cores 4-7), so other work can be kept off them with taskset.
# SPEECH_BENCH_WINDOW_MS=2 adds a stand-in for the window's thread and prints how late its frames
# begin. SPEECH_BENCH_BUSY=2 runs two busy threads on the row's cores beside the recognizer (the
# competing-load row).
set -euo pipefail
build=${1:-build}
bench=$build/native/tests/speech_recognizer/speech_keep_up_bench
[[ -x $bench ]] || { echo "no $bench: build with tests first" >&2; exit 1; }
# The cores this script may use (all of them, or those of an outer taskset), in order.
allowed=()
IFS=, read -ra ranges < <(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
for range in "${ranges[@]}"; do
  for ((c = ${range%-*}; c <= ${range#*-}; c++)); do allowed+=("$c"); done
done
cores=${#allowed[@]}
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), ${SPEECH_BENCH_SECONDS:-300} s per row"
echo "| model | cores | busy threads beside | threads, worker priority | flash attention | utterances with a final (finals)/spoken | end of speech -> final, s (median / p95 / max) | median delay, first third -> last third | interims per s of speech | backlog at end, s of audio | drain after the last feed, s | call in the run, s | same samples alone, s | in run ÷ alone, same calls (median / max) | whisper_full same audio_ctx, s | whisper_full whole window, s | alone / whisper_full |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for model in ${SPEECH_BENCH_MODELS_LIST:-base small}; do
  for n in ${SPEECH_BENCH_CORES:-2 4 8}; do
    if (( n > cores )); then echo "| $model | $n | (skipped: $cores cores) |"; continue; fi
    row_cores=$(IFS=,; echo "${allowed[*]:cores-n}")
    GGML_NO_BACKTRACE=1 taskset -c "$row_cores" "$bench" "$model" || echo "| $model | $n | (failed: $?) |"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
