target_link_libraries(${name} PRIVATE tw_physics tw_terrain tw_packer)
add_dependencies(${name} tw_data_terrains)
# The configuration test reads the data build's global database.
add_dependencies(${name} tw_data)
# Renderer and streaming tests make their buffers on the graphics tests' devices.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
