target_link_libraries(${name} PRIVATE tw_sound tw_soundbank_writer)
