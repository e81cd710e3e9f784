# Small movies are built from XML text by the movie tool's code; the test movies of data/movies/test
# are read back as the data build made them.
target_link_libraries(${name} PRIVATE tw_uimovietool)
add_dependencies(${name} tw_data_movies)
