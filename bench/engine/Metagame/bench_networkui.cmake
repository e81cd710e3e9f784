# The network UI floor alone: the game's floors above hold a least manager of the same name.
set(links tw_networkui benchmark::benchmark tw_core tw_rootpools)
if(TARGET tw_newdelete)
  list(APPEND links tw_newdelete)
endif()
set_property(TARGET ${name} PROPERTY LINK_LIBRARIES ${links})
