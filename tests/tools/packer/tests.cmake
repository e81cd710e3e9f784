# The packer's own tests run its commands in-process.
target_link_libraries(${name} PRIVATE tw_packer)
