target_link_libraries(${name} PRIVATE tw_sound)
# Seeds: the sound bank target's seeds (banks of every format) and the demo's streamed music, read
# the way a stream reads them: the tables first, then each entry a window at a time.
tw_fuzz_seeds(${name} "sound bank" twbank build .fsb ${CMAKE_CURRENT_SOURCE_DIR}/seeds/soundbank/small.txt
              ${CMAKE_SOURCE_DIR}/data/sound/engines.txt ${CMAKE_SOURCE_DIR}/data/sound/music_patrol_1.txt)
