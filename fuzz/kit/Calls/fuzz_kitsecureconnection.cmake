# The secure-connection protocol's readers.
target_link_libraries(${name} PRIVATE tw_kit_services)
