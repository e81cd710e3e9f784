#!/usr/bin/env bash
# ratios.sh [build]: the speed table's rows as ratios ours / peer. Each program runs once, pinned
# to the CPUs of TW_BENCH_CPUS (default 0-3), with 10 randomly interleaved repetitions of both
# sides of its rows in that one process; a row is the median of ours over the median of the peer
# (real time). The furball rows run on CPUs 0-7 (TW_BENCH_FURBALL_CPUS) with a worker per CPU
# and print milliseconds per simulated frame. The machine's load is printed first: read the
# table with it.
#   TW_BENCH_CPUS=<list>      taskset CPU list (default 0-3)
#   TW_BENCH_MIN_TIME=<s>     minimum time of each repetition (default 0.2)
#   TW_BENCH_REPETITIONS=<n>  repetitions (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
bench="$build/bench"
cpus=${TW_BENCH_CPUS:-0-3}
min_time=${TW_BENCH_MIN_TIME:-0.2}
repetitions=${TW_BENCH_REPETITIONS:-10}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "load: $(uptime)"
echo "pinned to CPUs $cpus; medians of $repetitions interleaved repetitions in one run per program"

# run <name> <program> <filter> [pin]: the program's medians as JSON in $out/<name>.json.
run() {
  local name=$1 program=$2 filter=$3 pin=${4:-yes}
  local command=("$bench/$program" "--benchmark_filter=$filter" "--benchmark_repetitions=$repetitions"
                 --benchmark_enable_random_interleaving --benchmark_report_aggregates_only=true
                 "--benchmark_min_time=$min_time" --benchmark_format=json "--benchmark_out=$out/$name.json")
  if [ "$pin" = yes ]; then
    taskset -c "$cpus" "${command[@]}" >/dev/null 2>"$out/$name.err" || { cat "$out/$name.err" >&2; exit 1; }
  else
    "${command[@]}" >/dev/null 2>"$out/$name.err" || { cat "$out/$name.err" >&2; exit 1; }
  fi
}

# rows <name> <label> <ours> <peer> [<ours> <peer> ...]: one line of ratios for the pairs.
rows() {
  python3 - "$out/$1.json" "$2" "${@:3}" <<'PY'
import json, sys
path, label, names = sys.argv[1], sys.argv[2], sys.argv[3:]
medians = {}
for b in json.load(open(path))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        medians[b["run_name"]] = b["real_time"]
cells = []
for ours, peer in zip(names[0::2], names[1::2]):
    if ours not in medians or peer not in medians:
        cells.append("n/a")
        continue
    cells.append("%.2f (%.4g / %.4g)" % (medians[ours] / medians[peer], medians[ours], medians[peer]))
print("| %s | %s |" % (label, " ; ".join(cells)))
PY
}

# times <name> <label> <benchmark>...: milliseconds per iteration (the furball's frames).
times() {
  python3 - "$out/$1.json" "$2" "${@:3}" <<'PY'
import json, sys
path, label, names = sys.argv[1], sys.argv[2], sys.argv[3:]
unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
medians = {}
for b in json.load(open(path))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        medians[b["run_name"]] = b["real_time"] * unit[b.get("time_unit", "ns")]
print("| %s | %s |" % (label, " ; ".join("%s %.3f ms" % (n, medians[n]) if n in medians else n + " n/a"
                                        for n in names)))
PY
}

echo "| row | ours / peer (median times) |"
echo "|---|---|"
run jobs bench_jobs '^(BM_BatchEmptyJobs|BM_TbbParallelFor)/(1|2|4)/real_time$'
rows jobs "empty jobs, 1 / 2 / 4 threads (BM_BatchEmptyJobs / BM_TbbParallelFor)" \
  BM_BatchEmptyJobs/1/real_time BM_TbbParallelFor/1/real_time \
  BM_BatchEmptyJobs/2/real_time BM_TbbParallelFor/2/real_time \
  BM_BatchEmptyJobs/4/real_time BM_TbbParallelFor/4/real_time
run mutex bench_mutex '^(BM_syMutex|BM_stdMutex)/real_time/threads:(1|2|4)$'
rows mutex "mutex, one shared counter, 1 / 2 / 4 threads (syMutex / std::mutex)" \
  BM_syMutex/real_time/threads:1 BM_stdMutex/real_time/threads:1 \
  BM_syMutex/real_time/threads:2 BM_stdMutex/real_time/threads:2 \
  BM_syMutex/real_time/threads:4 BM_stdMutex/real_time/threads:4
run chunks bench_chunkload '^(BM_ChunkLoader/workers|BM_ReadThenLibdeflate/threads):(1|2|4)/real_time$'
rows chunks "chunk load, 1 / 2 / 4 workers (BM_ChunkLoader / BM_ReadThenLibdeflate)" \
  BM_ChunkLoader/workers:1/real_time BM_ReadThenLibdeflate/threads:1/real_time \
  BM_ChunkLoader/workers:2/real_time BM_ReadThenLibdeflate/threads:2/real_time \
  BM_ChunkLoader/workers:4/real_time BM_ReadThenLibdeflate/threads:4/real_time
run wad bench_fileio '^(BM_WadLookup|BM_UnorderedMapLookup)$'
rows wad "WAD lookup by name (BM_WadLookup / std::unordered_map)" BM_WadLookup BM_UnorderedMapLookup
for peer in memory:GlibcMalloc memory_mimalloc:Mimalloc memory_jemalloc:Jemalloc; do
  program=bench_${peer%%:*}
  name=${peer##*:}
  run "$name" "$program" "^(Pools|$name)/real_time/threads:(1|2|4)$"
  rows "$name" "pools, random 16 B-4 KiB, 1024 live, 1 / 2 / 4 threads (Pools / $name)" \
    Pools/real_time/threads:1 "$name/real_time/threads:1" \
    Pools/real_time/threads:2 "$name/real_time/threads:2" \
    Pools/real_time/threads:4 "$name/real_time/threads:4"
done
for peer in kit:GlibcMalloc kit_mimalloc:Mimalloc; do
  program=bench_${peer%%:*}
  name=${peer##*:}
  run "kit$name" "$program" "^(KitAllocate|$name)/real_time/threads:(1|2|4)$"
  rows "kit$name" "kit Allocate / Free, random 16 B-4 KiB, 1024 live, 1 / 2 / 4 threads (KitAllocate / $name)" \
    KitAllocate/real_time/threads:1 "$name/real_time/threads:1" \
    KitAllocate/real_time/threads:2 "$name/real_time/threads:2" \
    KitAllocate/real_time/threads:4 "$name/real_time/threads:4"
done
run kittext bench_kit '^BM_(KitStringStream|Snprintf|Fmt)Line$'
rows kittext "kit log line in the text stream (BM_KitStringStreamLine / snprintf ; / fmt::format_to)" \
  BM_KitStringStreamLine BM_SnprintfLine BM_KitStringStreamLine BM_FmtLine
run kitplugins bench_kitplugins '^BM_(KitZLib|ZlibCompress2|ZlibUncompress|Libdeflate|KitRC4|NettleArcfour|KitHMACMD5|NettleHmacMD5|KitDeriveKey66000|NettleMD5Loop66000)'
rows kitplugins "kit zlib plug-in, 963 bytes, compress ; decompress (against compress2 / uncompress ; against libdeflate)" \
  BM_KitZLibCompress BM_ZlibCompress2 BM_KitZLibDecompress BM_ZlibUncompress \
  BM_KitZLibCompress BM_LibdeflateCompress BM_KitZLibDecompress BM_LibdeflateDecompress
rows kitplugins "kit RC4 ; HMAC-MD5, 963 bytes ; 66,000-step password key (against bare Nettle)" \
  BM_KitRC4 BM_NettleArcfour BM_KitHMACMD5 BM_NettleHmacMD5 BM_KitDeriveKey66000 BM_NettleMD5Loop66000
run chunkstream bench_chunkstream '^BM_(RangeCoderWrite|RawWordsWrite|RangeCoderRead|RawWordsRead|ChunksDecoded|ChunksRawWords|BitPackerWrite|BitPackerRead|ChunksBitPacked|ChunksBitPackedInline)$'
rows chunkstream "range-coded values write ; read ; decoded chunks (against a bit packer of the same fields ; the chunks against its fields unpacked inline)" \
  BM_RangeCoderWrite BM_BitPackerWrite BM_RangeCoderRead BM_BitPackerRead BM_ChunksDecoded BM_ChunksBitPacked \
  BM_ChunksDecoded BM_ChunksBitPackedInline
rows chunkstream "range-coded values write ; read ; decoded chunks (against raw 32-bit words)" \
  BM_RangeCoderWrite BM_RawWordsWrite BM_RangeCoderRead BM_RawWordsRead BM_ChunksDecoded BM_ChunksRawWords
run objectmanager bench_objectmanager '^BM_(ObjectManagerUpdate|PlainDirtyLoop)/(8|32|64)$'
rows objectmanager "network object manager update, 8 / 32 / 64 aircraft (against a plain loop sending every dirty object)" \
  BM_ObjectManagerUpdate/8 BM_PlainDirtyLoop/8 BM_ObjectManagerUpdate/32 BM_PlainDirtyLoop/32 BM_ObjectManagerUpdate/64 BM_PlainDirtyLoop/64
run speech bench_speechcodec '^BM_(SpeechEncode|OpusEncode|SpeechDecode|OpusDecode|MixBinSevenChannels|PlainSumSevenFrames)$'
rows speech "speech codec encode ; decode, 30 ms frames (against Opus at 8 kbit/s narrowband) ; mix bin, 7 channels (against a plain sum of 7 frames)" \
  BM_SpeechEncode BM_OpusEncode BM_SpeechDecode BM_OpusDecode BM_MixBinSevenChannels BM_PlainSumSevenFrames
run netevents bench_netevents '^BM_NetEvents'
rows netevents "64 aircraft's hits of a frame to network messages (BM_NetEventsToMessages / BM_NetEventsPlainVector)" \
  BM_NetEventsToMessages BM_NetEventsPlainVector
run kernels bench_jobkernels '^(BM_ObjectivesKernelDrawing|BM_PlainLoopDrawing)$'
rows kernels "job kernel, 1,000 entities, every entity drawing (kernel / plain loop)" \
  BM_ObjectivesKernelDrawing BM_PlainLoopDrawing
run culling bench_culling '^(BM_TerrainCullAndSort|BM_TerrainEightCornerStdSort|BM_CityscapeCull|BM_CityscapePlainCull|BM_TriadOverPlacementBytes)$'
rows culling "terrain cull and sort, 256 x 256 tiles (kernel / eight corners + std::sort)" \
  BM_TerrainCullAndSort BM_TerrainEightCornerStdSort
rows culling "cityscape cull, 73,728 placements (kernel / a plain loop of the same tests and outputs ; kernel / triad over the bytes read, a bandwidth floor)" \
  BM_CityscapeCull BM_CityscapePlainCull BM_CityscapeCull BM_TriadOverPlacementBytes
run cityscapedraw bench_cityscapedraw '^BM_City(InstancedBin|RawInstanced|OneDrawEach)/real_time$'
rows cityscapedraw "10,000 cityscape instances on llvmpipe (instanced bin / a raw GL instanced draw of the same mesh, instances and picture ; instanced bin / one draw each)" \
  BM_CityInstancedBin/real_time BM_CityRawInstanced/real_time BM_CityInstancedBin/real_time BM_CityOneDrawEach/real_time
run actions bench_actions '^(BM_FlyToPosition|BM_FlyToPositionPlainLoop|BM_RecordsOnly)/(8|64|256)$'
rows actions "FlyToPosition, 8 / 64 / 256 aircraft (BM_FlyToPosition / the same steering as a plain loop)" \
  BM_FlyToPosition/8 BM_FlyToPositionPlainLoop/8 BM_FlyToPosition/64 BM_FlyToPositionPlainLoop/64 \
  BM_FlyToPosition/256 BM_FlyToPositionPlainLoop/256
rows actions "FlyToPosition over bare record traffic, not a peer, 8 / 64 / 256 aircraft (BM_FlyToPosition / BM_RecordsOnly)" \
  BM_FlyToPosition/8 BM_RecordsOnly/8 BM_FlyToPosition/64 BM_RecordsOnly/64 BM_FlyToPosition/256 BM_RecordsOnly/256
run infantry bench_infantry '^(BM_Curve|BM_CurveMoving|BM_CurvePlainLoop|BM_CurvePlainLoopStill|BM_CurvePlainLoopRows|BM_CurvePlainLoopRowsStill|BM_MatrixOnly)/(16|127|1024)$'
rows infantry "soldiers along the curve, group moving, 16 / 127 / 1024 (BM_CurveMoving / the same as a plain loop, a frame a soldier)" \
  BM_CurveMoving/16 BM_CurvePlainLoop/16 BM_CurveMoving/127 BM_CurvePlainLoop/127 \
  BM_CurveMoving/1024 BM_CurvePlainLoop/1024
rows infantry "soldiers along the curve, group moving, 16 / 127 / 1024 (BM_CurveMoving / the plain loop, a frame a formation row)" \
  BM_CurveMoving/16 BM_CurvePlainLoopRows/16 BM_CurveMoving/127 BM_CurvePlainLoopRows/127 \
  BM_CurveMoving/1024 BM_CurvePlainLoopRows/1024
rows infantry "soldiers along the curve, group still, 16 / 127 / 1024 (BM_Curve / the plain loop with its table built once, a frame a soldier)" \
  BM_Curve/16 BM_CurvePlainLoopStill/16 BM_Curve/127 BM_CurvePlainLoopStill/127 BM_Curve/1024 BM_CurvePlainLoopStill/1024
rows infantry "soldiers along the curve, group still, 16 / 127 / 1024 (BM_Curve / the plain loop with its table built once, a frame a formation row)" \
  BM_Curve/16 BM_CurvePlainLoopRowsStill/16 BM_Curve/127 BM_CurvePlainLoopRowsStill/127 \
  BM_Curve/1024 BM_CurvePlainLoopRowsStill/1024
rows infantry "soldiers along the curve over bare matrix products, not a peer, 16 / 127 / 1024 (BM_Curve / BM_MatrixOnly)" \
  BM_Curve/16 BM_MatrixOnly/16 BM_Curve/127 BM_MatrixOnly/127 BM_Curve/1024 BM_MatrixOnly/1024
run draw bench_draw '^BM_(IndexedDraws_(Tarnwing|RawGL)/(10|100|1000|10000)|ImmediateVertices_(Tarnwing|BufferSubData)/(64|1024|16384))/real_time$'
rows draw "indexed draws a frame on llvmpipe, 10 / 100 / 1,000 / 10,000 (BM_IndexedDraws_Tarnwing / RawGL)" \
  BM_IndexedDraws_Tarnwing/10/real_time BM_IndexedDraws_RawGL/10/real_time \
  BM_IndexedDraws_Tarnwing/100/real_time BM_IndexedDraws_RawGL/100/real_time \
  BM_IndexedDraws_Tarnwing/1000/real_time BM_IndexedDraws_RawGL/1000/real_time \
  BM_IndexedDraws_Tarnwing/10000/real_time BM_IndexedDraws_RawGL/10000/real_time
rows draw "immediate vertices on llvmpipe, 64 / 1,024 / 16,384 a draw (BM_ImmediateVertices_Tarnwing / BufferSubData)" \
  BM_ImmediateVertices_Tarnwing/64/real_time BM_ImmediateVertices_BufferSubData/64/real_time \
  BM_ImmediateVertices_Tarnwing/1024/real_time BM_ImmediateVertices_BufferSubData/1024/real_time \
  BM_ImmediateVertices_Tarnwing/16384/real_time BM_ImmediateVertices_BufferSubData/16384/real_time
run fontprint bench_fontprint '^BM_FontPage_(Tarnwing|RawGL)/real_time$'
rows fontprint "5,000-glyph page laid out and printed on llvmpipe (BM_FontPage_Tarnwing / RawGL)" \
  BM_FontPage_Tarnwing/real_time BM_FontPage_RawGL/real_time
# A worker per processor of the mask: eight workers on CPUs 0-7.
TW_BENCH_CPUS_SAVED=$cpus
cpus=${TW_BENCH_FURBALL_CPUS:-0-7}
run furball bench_furball '^BM_FurballWorkerPerCore/(1024|4096)/real_time$'
run priorities bench_furball '^BM_PriorityPass_(Tarnwing|PlainLoop)/(1024|4096)/iterations:100/real_time$'
cpus=$TW_BENCH_CPUS_SAVED
rows priorities "the furball's priorities' pass after a frame of the fight, 1,024 ; 4,096 aircraft (on the workers / a plain loop on the calling thread)" \
  BM_PriorityPass_Tarnwing/1024/iterations:100/real_time BM_PriorityPass_PlainLoop/1024/iterations:100/real_time \
  BM_PriorityPass_Tarnwing/4096/iterations:100/real_time BM_PriorityPass_PlainLoop/4096/iterations:100/real_time
times furball "furball, 1,024 / 4,096 fighting aircraft with the mission's priorities, a worker per CPU of 0-7 (ms per frame)" \
  BM_FurballWorkerPerCore/1024/real_time BM_FurballWorkerPerCore/4096/real_time
run soundbank bench_soundbank '^(BM_VorbisDecode_Tarnwing|BM_VorbisDecode_Libvorbisfile)$'
rows soundbank "Vorbis decode, 10 s stereo 44.1 kHz to 16-bit (bank decoder / libvorbisfile)" \
  BM_VorbisDecode_Tarnwing BM_VorbisDecode_Libvorbisfile
run mixer bench_mixer '^(BM_MixerSecond|BM_PlainSumSecond|BM_OpenALSecond)/(64|256)$'
rows mixer "mixer, 1 s of 48 kHz stereo, 64 / 256 voices resampled, 3-D, low-pass (BM_MixerSecond / OpenAL Soft)" \
  BM_MixerSecond/64 BM_OpenALSecond/64 BM_MixerSecond/256 BM_OpenALSecond/256
rows mixer "mixer, 1 s of 48 kHz stereo, 64 / 256 voices resampled, 3-D, low-pass (BM_MixerSecond / BM_PlainSumSecond)" \
  BM_MixerSecond/64 BM_PlainSumSecond/64 BM_MixerSecond/256 BM_PlainSumSecond/256
times mixer "mixer, time to mix 1 s of audio (1000 ms = real time), 64 / 256 voices" BM_MixerSecond/64 BM_MixerSecond/256
run mixerdsp bench_mixerdsp '^(BM_VoicesReverbLimiter|BM_VoicesDry)/64$'
rows mixerdsp "mixer, 1 s of 64 voices through the SFX reverb and the limiter, against dry (BM_VoicesReverbLimiter / BM_VoicesDry)" \
  BM_VoicesReverbLimiter/64 BM_VoicesDry/64
run soundstream bench_soundstream '^(BM_StreamedSecond|BM_WholeFileSecond)/(60|300)$'
rows soundstream "1 s of a streamed against a whole-file Vorbis bank, 1 / 5 minutes long (time; block_bytes says the memory)" \
  BM_StreamedSecond/60 BM_WholeFileSecond/60 BM_StreamedSecond/300 BM_WholeFileSecond/300
run particleheap bench_particleheap '^BM_(ParticleHeap|Mimalloc)$'
rows particleheap "particle heap, pairs of 2-40 KB with 64 held (BM_ParticleHeap / mimalloc)" BM_ParticleHeap BM_Mimalloc
run statistics bench_statistics '^BM_(StatisticsRules|PlainTally)/real_time$'
rows statistics "statistics rules, 256 fighters' frame of events (BM_StatisticsRules / a plain tally)" \
  BM_StatisticsRules/real_time BM_PlainTally/real_time
run leaderboardrows bench_leaderboardrows '^BM_(LeaderboardRows|PlainArrayRows)/real_time$'
rows leaderboardrows "leaderboard rows and performance values at a game's end, 16 players (BM_LeaderboardRows / a plain array fill)" \
  BM_LeaderboardRows/real_time BM_PlainArrayRows/real_time
run moviescripts bench_moviescripts '^BM_MovieScript_(Executor|Lua)/[0-4]$'
rows moviescripts "movie scripts, members ; calls ; strings ; loop ; children (UI executor / Lua 5.1)" \
  BM_MovieScript_Executor/0 BM_MovieScript_Lua/0 BM_MovieScript_Executor/1 BM_MovieScript_Lua/1 \
  BM_MovieScript_Executor/2 BM_MovieScript_Lua/2 BM_MovieScript_Executor/3 BM_MovieScript_Lua/3 \
  BM_MovieScript_Executor/4 BM_MovieScript_Lua/4
run uiscript bench_uiscript '^BM_ButtonScriptPerEvent_(Executor|Lua)$'
rows uiscript "a button's 20-instruction script per event (UI executor / Lua 5.1)" \
  BM_ButtonScriptPerEvent_Executor BM_ButtonScriptPerEvent_Lua
run uistage bench_uistage '^BM_(StageUpdate/(10|20)|PlainTreeWalk)$'
rows uistage "UI stage update, 500 clips over 250 (BM_StageUpdate/20 / BM_StageUpdate/10)" BM_StageUpdate/20 BM_StageUpdate/10
run effects bench_effects '^BM_EffectUpdate/1024$'
times effects "event-effect update, 1,024 live effects over 32 events (monitors sort; of a 33.3 ms frame)" BM_EffectUpdate/1024
run splatter bench_splatter '^(BM_RequestManagerFrame|BM_StdPartialSortFrame)/(4|16|64)$'
rows splatter "terrain texture requests, 441 requests and EndFrame, capacity 4 / 16 / 64 (request manager / std::partial_sort)" \
  BM_RequestManagerFrame/4 BM_StdPartialSortFrame/4 BM_RequestManagerFrame/16 BM_StdPartialSortFrame/16 \
  BM_RequestManagerFrame/64 BM_StdPartialSortFrame/64
run clipmap bench_clipmap '^(BM_ClipmapLevel_Tarnwing|BM_ClipmapLevel_RawGL)/real_time$|^BM_SplatCacheHit_'
rows clipmap "clipmap level on llvmpipe, 3 x 3 tiles of 32 splat quads, same samples (texture cache / plain GL loop); splat-cache hit (per-tile cache / std::unordered_map)" \
  BM_ClipmapLevel_Tarnwing/real_time BM_ClipmapLevel_RawGL/real_time BM_SplatCacheHit_Tarnwing BM_SplatCacheHit_UnorderedMap
run hud bench_hud '^BM_HUD_(BothPasses|PlainQuads|CrosshairUpdate|CrosshairPlainLoop|MarkAllEntities|MarkersPlainLoop)$'
rows hud "HUD both passes, full layout, null device ; gun sight update, 256 aircraft ; markers on 256 (HUD / plain loop)" \
  BM_HUD_BothPasses BM_HUD_PlainQuads BM_HUD_CrosshairUpdate BM_HUD_CrosshairPlainLoop \
  BM_HUD_MarkAllEntities BM_HUD_MarkersPlainLoop
run demoframes bench_demoframes '^BM_DemoFrame/' no
rows demoframes "demo frame, 8 workers, unpinned, 640 x 360 (headless llvmpipe / null device; ms per frame)" \
  BM_DemoFrame/Headless/iterations:1/manual_time BM_DemoFrame/Null/iterations:1/manual_time
run demoshadows bench_demoframes '^BM_DemoFrameShadows/' no
rows demoshadows "demo frame on llvmpipe, 8 workers, unpinned, 640 x 360 (every shadow on / all four off; ms per frame)" \
  BM_DemoFrameShadows/On/iterations:1/manual_time BM_DemoFrameShadows/Off/iterations:1/manual_time
