# The texture tests write PNG files through stb_image_write.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_STB_TESTS REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${name} PRIVATE PkgConfig::TW_STB_TESTS)
# The textures of the data are loaded on GL.
add_dependencies(${name} tw_data_textures)
# The demo model is drawn on GL.
add_dependencies(${name} tw_data_models)
# The texture-pack tests write tables of contents with the packer's library.
target_link_libraries(${name} PRIVATE tw_packer)
# The model-handle tests build their models with the model tool's library.
target_link_libraries(${name} PRIVATE tw_modeltool)
# The streamed demo model is read from the data build's loose chunks.
add_dependencies(${name} tw_data)
