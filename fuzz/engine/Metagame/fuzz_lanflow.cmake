# The local-network flow and the manager live in the network UI floor.
target_link_libraries(${name} PRIVATE tw_networkui)
