# Ticket blobs, ticket-granting answers and the ticket store.
target_link_libraries(${name} PRIVATE tw_kit_transport)
