# The demo global database that the build makes (tw_data) for the load benchmark, and the game's
# types that it holds (as twdb links them).
target_link_libraries(${name} PRIVATE tw_gametypes tw_aitypes tw_airoutes tw_signals_types)
target_compile_definitions(${name} PRIVATE
  TW_BENCH_DEMO_GLOBAL_DB="${CMAKE_BINARY_DIR}/data/stage/startup/gdata/database/global.db.w32")
