# The render-control and GL device helpers of the graphics library and systems-proxy tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source
                           ${CMAKE_SOURCE_DIR}/tests/systemsproxy/Graphics)
# The GL tests' reference pictures.
target_compile_definitions(${name} PRIVATE TW_GRAPHICS_REFERENCE_DIR="${CMAKE_SOURCE_DIR}/tests/game/Graphics/reference")
