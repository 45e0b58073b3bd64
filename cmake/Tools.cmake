# Small programs of our own that build shipped files through the core's API.
add_executable(make_sample ${CMAKE_SOURCE_DIR}/src/app/tools/make_sample.cpp)
target_compile_options(make_sample PRIVATE -Wall -Wextra)
target_link_libraries(make_sample PRIVATE vellora_core)

add_executable(make_polygon_sample ${CMAKE_SOURCE_DIR}/src/app/tools/make_polygon_sample.cpp)
target_compile_options(make_polygon_sample PRIVATE -Wall -Wextra)
target_link_libraries(make_polygon_sample PRIVATE vellora_core)

add_executable(make_text_sample ${CMAKE_SOURCE_DIR}/src/app/tools/make_text_sample.cpp)
target_compile_options(make_text_sample PRIVATE -Wall -Wextra)
target_link_libraries(make_text_sample PRIVATE vellora_core)
