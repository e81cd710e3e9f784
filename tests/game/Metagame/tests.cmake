# The mission loader builds missions from their database: the AI's database types are linked as
# objects; the fixtures use the file-system and job test helpers.
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source ${CMAKE_SOURCE_DIR}/tests/game/AI)
