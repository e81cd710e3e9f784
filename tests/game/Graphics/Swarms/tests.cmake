# The actor index is one of the AI's database types (an object library, linked directly).
target_link_libraries(${name} PRIVATE tw_aitypes)
# The render-control and GL device helpers of the graphics library and systems-proxy tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source
                           ${CMAKE_SOURCE_DIR}/tests/systemsproxy/Graphics)
# The plane chunk writer of twswarm builds the test planes.
target_link_libraries(${name} PRIVATE tw_swarmtool)
target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# The animation test images build the ship chunks' skeleton and animations.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Animation)
