# The saved signal set is read by the input signal library.
target_link_libraries(${name} PRIVATE tw_input_types tw_signals_types)
