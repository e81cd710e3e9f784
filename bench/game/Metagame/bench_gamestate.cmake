# The game state's registered type comes with the database types (linked as objects).
target_link_libraries(${name} PRIVATE tw_aitypes)
