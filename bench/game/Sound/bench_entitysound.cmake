# The entity sound handlers live on the presentation floor; the sound records come with the
# database types (linked as objects).
target_link_libraries(${name} PRIVATE tw_game_presentation tw_aitypes)
