# The proxy benchmarks register a class of their own to compare with.
target_link_libraries(${name} PRIVATE tw_database)
