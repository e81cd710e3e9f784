# The level water file's reader (the collision floor holds the water shapes).
target_link_libraries(${name} PRIVATE tw_game_collision tw_game tw_aitypes tw_airoutes)
# Its seeds: the demo's water file and a lake that needs splitting beside a river with a repeat.
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/waterbodies/ ${CMAKE_SOURCE_DIR}/data/wads/waterbodies/
     DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_waterbodies)
