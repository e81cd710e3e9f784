# The AI's database types are object libraries: linked directly, so that every registration
# (the enumerations included) is in the program, not only the files something refers to.
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
# The mission reload tests pack a mission wad into a table of contents with the packer's code.
target_link_libraries(${name} PRIVATE tw_packer)
# The network's database file test uses the file-system test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source)
