# The AI's database types are object libraries: linked directly, so that every registration
# (the enumerations included) is in the program, not only the files something refers to.
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
