# The data adapter's records; the inputs start from nothing (the record form is small).
target_link_libraries(${name} PRIVATE tw_kit_core)
