# The render-control and GL device helpers of the graphics library and systems-proxy tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source
                           ${CMAKE_SOURCE_DIR}/tests/systemsproxy/Graphics)
# The GL trail test keeps its frame as a PNG.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_STB_EFFECTS_TESTS REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${name} PRIVATE PkgConfig::TW_STB_EFFECTS_TESTS)
# The monitor tests build missions from their database (the AI's database types as objects).
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source ${CMAKE_SOURCE_DIR}/tests/game/AI)
# The GL tests' reference pictures.
target_compile_definitions(${name} PRIVATE TW_EFFECTS_REFERENCE_DIR="${CMAKE_SOURCE_DIR}/tests/game/Graphics/Effects/reference")
# The tracer and speed-line tests build emitters in code with the engine's emitter helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsEngine/Source/Effects)
# Compiled on its own: in a unity batch it would move the batches' other files together.
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/game/Graphics/Simulation/Effects/GFX_FiresGL_test.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
