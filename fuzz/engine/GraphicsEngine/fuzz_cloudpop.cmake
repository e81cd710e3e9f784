target_link_libraries(${name} PRIVATE tw_clouds)
# Seeds: population images written by twclouds from the text sources in data/clouds/.
file(GLOB TW_CLOUDPOP_SEED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/clouds/*.txt)
tw_fuzz_seeds(${name} "cloud population" twclouds population .pop ${TW_CLOUDPOP_SEED_SOURCES})
