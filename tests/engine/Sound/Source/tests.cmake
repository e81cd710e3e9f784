# The bank tests write banks with the writer (Vorbis through libvorbisenc); the module's tests
# start the engine file system (memory files) for the file callbacks.
target_link_libraries(${name} PRIVATE tw_sound tw_soundbank_writer)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source/FileIO)
# The SDL2 output drains its ring on the audio thread: run again under ThreadSanitizer.
list(APPEND TW_TEST_LABELS threads)
# The sound system's tests mount tables of contents written with the packer.
target_link_libraries(${name} PRIVATE tw_packer)
