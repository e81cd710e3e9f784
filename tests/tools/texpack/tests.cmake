target_link_libraries(${name} PRIVATE tw_texpacktool)
# The data's legal-screen pack is compared with a fresh build.
add_dependencies(${name} tw_data)
