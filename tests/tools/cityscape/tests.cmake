target_link_libraries(${name} PRIVATE tw_citytool tw_packer)
# The demo city is loaded on the null device of the graphics tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source
                                           ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsEngine/Source/Cityscape)
