# The file-system tests build their WADs and tables of contents with the packer's code.
target_link_libraries(${name} PRIVATE tw_packer)
