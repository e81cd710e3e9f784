# The model is made by the model tool's library; the renderers are their own library.
target_link_libraries(${name} PRIVATE tw_modeltool tw_model_renderers)
