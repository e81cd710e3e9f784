# The actor index is one of the AI's database types (an object library, linked directly).
target_link_libraries(${name} PRIVATE tw_aitypes)
# The render-control and GL device helpers of the graphics library and systems-proxy tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source
                           ${CMAKE_SOURCE_DIR}/tests/systemsproxy/Graphics)
# The plane chunk writer of twswarm builds the test planes; twtexpack's reader the vehicles' textures.
target_link_libraries(${name} PRIVATE tw_swarmtool tw_texpacktool)
target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# The animation test images build the ship chunks' skeleton and animations.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Animation)
# The GL tests' reference pictures (read and, when asked, written through stb).
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_STB_SWARMS_TESTS REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${name} PRIVATE PkgConfig::TW_STB_SWARMS_TESTS)
target_compile_definitions(${name} PRIVATE TW_SWARMS_REFERENCE_DIR="${CMAKE_SOURCE_DIR}/tests/game/Graphics/Swarms/reference")
# Compiled on their own: in a unity batch they would move the batches' other files together.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/GFX_SwarmPlaneAnimatedModelGL_test.cpp
                            ${CMAKE_SOURCE_DIR}/tests/game/Graphics/Collision/Swarms/GFX_PlaneTypeData_test.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
