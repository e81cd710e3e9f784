# The mission loader with the game's AI types.
target_link_libraries(${name} PRIVATE tw_game tw_aitypes tw_airoutes)
# Its seed: the demo data's test mission.
add_custom_command(TARGET ${name} POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_missionxml
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/missions/test_mission/test_mission.xml
          ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_missionxml/test_mission.xml)
