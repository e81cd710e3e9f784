# The benchmark builds its WADs with the packer.
target_link_libraries(${name} PRIVATE tw_packer)
