# The string table reader (its table type comes with the database library).
target_link_libraries(${name} PRIVATE tw_database)
