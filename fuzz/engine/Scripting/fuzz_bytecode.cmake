target_link_libraries(${name} PRIVATE tw_script)
# Seeds: small programs over every instruction, written by twbytecode.
set(TW_BYTECODE_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds/${name})
add_custom_command(OUTPUT ${TW_BYTECODE_SEEDS}/arithmetic.pdr ${TW_BYTECODE_SEEDS}/loop.pdr
                          ${TW_BYTECODE_SEEDS}/calls.pdr ${TW_BYTECODE_SEEDS}/host.pdr
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${TW_BYTECODE_SEEDS}
                   COMMAND twbytecode seeds ${TW_BYTECODE_SEEDS}
                   DEPENDS twbytecode
                   COMMENT "Making the byte-code fuzz seeds"
                   VERBATIM)
add_custom_target(${name}_seeds DEPENDS ${TW_BYTECODE_SEEDS}/arithmetic.pdr ${TW_BYTECODE_SEEDS}/loop.pdr
                                        ${TW_BYTECODE_SEEDS}/calls.pdr ${TW_BYTECODE_SEEDS}/host.pdr)
add_dependencies(${name} ${name}_seeds)
