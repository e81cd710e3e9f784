# glm is header-only and serves as the comparison baseline.
find_package(glm REQUIRED CONFIG)
target_link_libraries(${name} PRIVATE glm::glm tw_animation)
