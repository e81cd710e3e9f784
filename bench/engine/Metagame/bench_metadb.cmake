# The record-table benchmark links the metagame table library.
target_link_libraries(${name} PRIVATE tw_metadb)
