# The batcher's floor, the render-control helpers of the graphics library tests and the systems
# proxy's GL test device.
target_link_libraries(${name} PRIVATE tw_stdgame_ui)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source
                           ${CMAKE_SOURCE_DIR}/tests/systemsproxy/Graphics)
