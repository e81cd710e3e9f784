# The video player, the encoder that makes its test videos, the packer (a WAD open beside them) and
# the graphics tests' helpers. The decode thread meets the main thread: run again under ThreadSanitizer.
target_link_libraries(${name} PRIVATE tw_video tw_videotool tw_packer)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source
                           ${CMAKE_SOURCE_DIR}/tests/engine/Sound/Source)
set(TW_TEST_LABELS threads)
