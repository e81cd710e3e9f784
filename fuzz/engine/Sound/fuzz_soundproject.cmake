target_link_libraries(${name} PRIVATE tw_sound)
# Seed: the demo event project, checked and copied by twbank.
tw_fuzz_seeds(${name} "sound project" twbank project .w32 ${CMAKE_SOURCE_DIR}/data/sound/projects/trwsounds.xml)
