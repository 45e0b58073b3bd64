# Small programs of our own that build shipped files through the core's API.
foreach(tool make_sample make_polygon_sample make_text_sample make_textures make_effects_sample
             make_cliparts make_backgrounds make_photo_sample make_bent_sample make_styles make_palettes)
  add_executable(${tool} ${CMAKE_SOURCE_DIR}/src/app/tools/${tool}.cpp)
  target_link_libraries(${tool} PRIVATE vellora_app vellora_warnings)
endforeach()

# The shipped card designs (resources/templates, new, newblank).
add_executable(make_templates ${CMAKE_SOURCE_DIR}/src/app/tools/make_templates.cpp)
target_link_libraries(make_templates PRIVATE vellora_app vellora_warnings)
# The photo card with its texts linked to contact fields, for merge tests and comparisons.
add_executable(make_merge_sample ${CMAKE_SOURCE_DIR}/src/app/tools/make_merge_sample.cpp)
target_link_libraries(make_merge_sample PRIVATE vellora_app vellora_warnings)
