# The record-table tests link the metagame table library.
target_link_libraries(${name} PRIVATE tw_metadb)
