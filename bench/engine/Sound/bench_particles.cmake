# The frame reporter's header carries the sound module's start-up.
target_link_libraries(${name} PRIVATE tw_sound_types)
