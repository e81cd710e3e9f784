target_link_libraries(${name} PRIVATE tw_fonttool)
# The render control and file helpers of the graphics tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
