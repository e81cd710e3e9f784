# Settings shared by the AI's test folders (each folder's tests.cmake includes this file).
# The test environment every AI test program runs in.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/AI/AI_TestEnvironment.cpp)
# The AI's database types register themselves from static objects: link them as objects, so
# that none is left out for want of a reference.
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
# The mission reload tests pack a mission wad into a table of contents with the packer's code.
target_link_libraries(${name} PRIVATE tw_packer)
# The shared AI test helpers, and the file-system test helpers of the database-file tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/AI ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source)
# The statistics records are taken through the database tool and back.
add_dependencies(${name} twdb)
# The script tests run the data build's script check.
target_link_libraries(${name} PRIVATE tw_scripttool)
# The demo mission runs play the built game.
add_dependencies(${name} tarnwing)
