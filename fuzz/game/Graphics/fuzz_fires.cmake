# The fire pool's checkpoint reader (the joint simulation floor it sits on).
target_link_libraries(${name} PRIVATE tw_game tw_aitypes tw_airoutes)
