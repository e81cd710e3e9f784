# Network games of the whole game across processes: one driver per machine on 127.0.0.1.
if(NOT TARGET ai_netplay_driver)
  add_executable(ai_netplay_driver ${CMAKE_SOURCE_DIR}/tests/game/AI/Network/Driver/AI_NetplayDriver.cpp)
  tw_lean_program(ai_netplay_driver)
  target_link_libraries(ai_netplay_driver PRIVATE tw_game_main tw_aitypes tw_airoutes)
  tw_link_engine(ai_netplay_driver)
endif()
# The drivers load the mission as the game does: its common wad and the mission-load wads too.
add_dependencies(${name} ai_netplay_driver tw_data tw_data_mdata tw_data_mission_load)
target_compile_definitions(${name} PRIVATE AI_NETPLAY_DRIVER="$<TARGET_FILE:ai_netplay_driver>")
set(TW_TEST_LABELS net)
set(TW_TEST_TIMEOUT 400)
