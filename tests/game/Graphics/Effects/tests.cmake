# The render-control and GL device helpers of the graphics library and systems-proxy tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source
                           ${CMAKE_SOURCE_DIR}/tests/systemsproxy/Graphics)
