# The game-data test starts the file system through the file system's test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source/FileIO)
# The leaderboard screen's, the lobby messages' and the flow pages' tests drive the network UI
# manager through the network UI tests' flow.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/NetworkUI/Source)
# The network error dialog's movie test plays data/movies/frontend/neterrordialog.qla as the data
# build makes it.
add_dependencies(${name} tw_data_movies)
