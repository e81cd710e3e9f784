# The render-control helpers of the graphics library tests (the subtitle player's font and draws).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
