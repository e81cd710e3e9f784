# The mission loader builds missions from their database: the AI's database types are linked as
# objects; the fixtures use the file-system and job test helpers.
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source ${CMAKE_SOURCE_DIR}/tests/game/AI)
# The loading screens' wads are packed by the packer's code and read through the chunk files of
# the graphics library's test helpers.
target_link_libraries(${name} PRIVATE tw_packer)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
