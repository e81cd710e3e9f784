# The packer's readers are in its own library.
target_link_libraries(${name} PRIVATE tw_packer)
