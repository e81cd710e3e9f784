# The furball's fighters come from the mission generator (twmission furball).
target_link_libraries(${name} PRIVATE tw_missiontool)
