# The generated missions are made into mission databases with twdb and loaded as the game loads a
# mission.
target_link_libraries(${name} PRIVATE tw_missiontool tw_aitypes tw_airoutes)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/AI ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source)
add_dependencies(${name} twdb)
