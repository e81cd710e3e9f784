target_link_libraries(${name} PRIVATE tw_physics tw_terrain tw_packer)
add_dependencies(${name} tw_data_terrains)
# The configuration test reads the data build's global database.
add_dependencies(${name} tw_data)
# Renderer and streaming tests make their buffers on the graphics tests' devices.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
# The clipmap pictures are compared with reference pictures beside the tests.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_STB_TERRAIN_TESTS REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${name} PRIVATE PkgConfig::TW_STB_TERRAIN_TESTS)
target_compile_definitions(${name} PRIVATE
                           TW_TERRAIN_REFERENCE_DIR="${CMAKE_SOURCE_DIR}/tests/engine/GraphicsEngine/Source/Terrain/reference")
