target_link_libraries(${name} PRIVATE tw_cityscape tw_modeltool tw_packer)
# Chunks and models are made on the null device of the graphics tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
