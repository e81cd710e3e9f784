# The render-control and GL device helpers of the graphics library and systems-proxy tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source
                           ${CMAKE_SOURCE_DIR}/tests/systemsproxy/Graphics)
# The GL tests keep their frames as PNGs.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_STB_HUD_TESTS REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${name} PRIVATE PkgConfig::TW_STB_HUD_TESTS)
# The network controller's slots set by the AI's test helper.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/AI)
