# The bank tests write banks with the writer (Vorbis through libvorbisenc).
target_link_libraries(${name} PRIVATE tw_sound tw_soundbank_writer)
