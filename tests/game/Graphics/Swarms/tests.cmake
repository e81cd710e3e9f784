# The actor index is one of the AI's database types (an object library, linked directly).
target_link_libraries(${name} PRIVATE tw_aitypes)
