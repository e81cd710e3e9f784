# The stored accounts live in the network layer, as objects of the database.
target_link_libraries(${name} PRIVATE tw_network tw_database)
# Accounts with a password sealed under the target's fixed key, and a folder of other things.
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/useraccounts/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_useraccounts)
