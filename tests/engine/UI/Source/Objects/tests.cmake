# The movie test plays data/movies/test/bindings.qla as the data build made it.
add_dependencies(${name} tw_data_movies)
