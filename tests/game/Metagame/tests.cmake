# The mission loader builds missions from their database: the AI's database types are linked as
# objects; the fixtures use the file-system and job test helpers.
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source ${CMAKE_SOURCE_DIR}/tests/game/AI)
# The loading screens' wads are packed by the packer's code and read through the chunk files of
# the graphics library's test helpers.
target_link_libraries(${name} PRIVATE tw_packer)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
# The loading frame on GL: the data's fonts and shaders, read back and written as PNG.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/systemsproxy/Graphics)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_STB_METAGAME_TESTS REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${name} PRIVATE PkgConfig::TW_STB_METAGAME_TESTS)
add_dependencies(${name} tw_data)
# The profile manager's save indicator plays data/movies/frontend/autosave_animation.qla as the data
# build made it.
add_dependencies(${name} tw_data_movies)
# The particle overflow of the world step: emitters made in code by the effect tests' helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsEngine/Source/Effects/Particles/System)
# The front end's recorded walks run the whole game several times (the headless walk draws its
# 78 s mission on llvmpipe): room for a machine of two cores, or for the start of a full
# parallel suite (the green-screen walk's drawn run took over 300 s there).
set(TW_TEST_TIMEOUT 900)
# Its tests run the whole game again and again: more shards keep a sanitized process short.
if(TW_TEST_SHARDS GREATER 0)
  math(EXPR TW_TEST_PROGRAM_SHARDS "${TW_TEST_SHARDS} * 3")
endif()
# The recording flow of the network UI tests stands in for the multiplayer menus' flow.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/NetworkUI/Source)
