target_link_libraries(${name} PRIVATE tw_clouds)
# Seeds: the demo cloudscape's layer file and shape files, written by twclouds from
# data/cloudscape/shapes/ (the shape files seed fuzz_cloudshape).
set(TW_FUZZ_CLOUDSCAPE ${CMAKE_BINARY_DIR}/fuzz/cloudscape)
set(TW_FUZZ_CLOUDSCAPE_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_cloudlayer/demo.bin
    ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_cloudshape/cumulus.scs ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_cloudshape/stratus.scs
    ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_cloudshape/tower.scs)
file(GLOB TW_FUZZ_CLOUDSCAPE_INPUTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/cloudscape/shapes/*
     ${CMAKE_SOURCE_DIR}/data/cloudscape/shaders/*)
add_custom_command(OUTPUT ${TW_FUZZ_CLOUDSCAPE_SEEDS}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_cloudlayer
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_cloudshape
                   COMMAND twclouds cloudscape ${CMAKE_SOURCE_DIR}/data/cloudscape/shapes/demo.cloudscape.txt
                           ${TW_FUZZ_CLOUDSCAPE}
                   COMMAND ${CMAKE_COMMAND} -E copy ${TW_FUZZ_CLOUDSCAPE}/cloudlayer.bin
                           ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_cloudlayer/demo.bin
                   COMMAND ${CMAKE_COMMAND} -E copy ${TW_FUZZ_CLOUDSCAPE}/shapes/cumulus.scs
                           ${TW_FUZZ_CLOUDSCAPE}/shapes/stratus.scs ${TW_FUZZ_CLOUDSCAPE}/shapes/tower.scs
                           ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_cloudshape/
                   DEPENDS twclouds ${TW_FUZZ_CLOUDSCAPE_INPUTS}
                   COMMENT "Making the cloud layer and cloud shape fuzz seeds"
                   VERBATIM)
add_custom_target(fuzz_cloudscape_seeds DEPENDS ${TW_FUZZ_CLOUDSCAPE_SEEDS})
add_dependencies(${name} fuzz_cloudscape_seeds)
