target_link_libraries(${name} PRIVATE tw_clouds)
# Groups make their buffers on the null device of the graphics tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
