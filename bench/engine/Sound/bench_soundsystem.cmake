target_link_libraries(${name} PRIVATE tw_sound_types)
