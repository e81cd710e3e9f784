# The object database benchmarks register classes of their own.
target_link_libraries(${name} PRIVATE tw_database)
