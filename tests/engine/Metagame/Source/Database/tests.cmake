# The record-table tests link the metagame table library.
target_link_libraries(${name} PRIVATE tw_metadb)
# The file-system test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source)
