# The poll benchmark writes its table of contents with the packer's library.
target_link_libraries(${name} PRIVATE tw_packer)
