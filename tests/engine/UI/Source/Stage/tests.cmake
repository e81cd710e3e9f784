# The stage tests play test movies of data/movies/test as the data build made them.
add_dependencies(${name} tw_data_movies)
