target_link_libraries(${name} PRIVATE tw_sound)
# Seeds: a small bank of every format made by twbank from seeds/soundbank/, and the demo banks that
# fit the fuzz runs' input limit.
tw_fuzz_seeds(${name} "sound bank" twbank build .fsb ${CMAKE_CURRENT_SOURCE_DIR}/seeds/soundbank/small.txt
              ${CMAKE_SOURCE_DIR}/data/sound/engines.txt ${CMAKE_SOURCE_DIR}/data/sound/interface.txt)
