# The loader benchmark builds missions from their database (the AI's database types linked as
# objects).
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
