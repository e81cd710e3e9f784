# The sound records register themselves from static objects: link them as objects. The sound
# manager's tests run the sound module over banks written with the bank writer, read through
# the engine file system (its test helpers and the packer's tables of contents).
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes tw_soundbank_writer tw_packer)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source
                                           ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source/FileIO
                                           ${CMAKE_SOURCE_DIR}/tests/engine/Sound/Source)
# The sound run plays the built game over the demo data (the run helpers of the AI tests).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/AI)
add_dependencies(${name} tarnwing)
# The sound debug page (on this floor) is driven like the other pages: the overlay's test font
# and key replay of the debug page tests, over the graphics tests' font helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/DevSupport
                                           ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
