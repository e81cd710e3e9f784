# The benchmark packs its compressed WAD with the packer.
target_link_libraries(${name} PRIVATE tw_packer)
