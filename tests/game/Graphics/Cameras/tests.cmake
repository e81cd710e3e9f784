# The camera records register themselves from static objects: link them as objects.
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
# The record tests use the database fixture and the file-system test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source)
# The flight-data and look-to-target blend tests build a mission of plain entities with the AI
# tests' helper.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/AI)
