target_link_libraries(${name} PRIVATE tw_script)
# Seeds: the script test programs, assembled by twui.
file(GLOB TW_SCRIPTLISTING_SEED_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tests/engine/Scripting/Source/programs/*.pdasm)
tw_fuzz_seeds(${name} "script listing" twui asm .pdr ${TW_SCRIPTLISTING_SEED_SOURCES})
