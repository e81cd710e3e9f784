target_link_libraries(${name} PRIVATE tw_sound)
# The real mixing peer: OpenAL Soft from Debian (libopenal-dev, a comparison baseline only).
find_library(TW_BENCH_OPENAL openal REQUIRED)
target_link_libraries(${name} PRIVATE ${TW_BENCH_OPENAL})
