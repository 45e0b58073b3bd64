# The paper database that ships with the program ("data2.EDB"), built from its checked-in
# CSV source by vellora-cli. A first start copies it into the user's data folder.
set(VELLORA_PAPER_SOURCES
  ${CMAKE_SOURCE_DIR}/resources/paper/paper-products.csv
  ${CMAKE_SOURCE_DIR}/resources/paper/standard-formats.csv)
set(VELLORA_PAPER_DATABASE ${CMAKE_BINARY_DIR}/resources/paper/data2.EDB)

add_custom_command(
  OUTPUT ${VELLORA_PAPER_DATABASE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources/paper
  COMMAND vellora-cli paper build ${VELLORA_PAPER_SOURCES} ${VELLORA_PAPER_DATABASE}
  DEPENDS vellora-cli ${VELLORA_PAPER_SOURCES}
  COMMENT "Building the paper database data2.EDB"
  VERBATIM)
add_custom_target(paper_database ALL DEPENDS ${VELLORA_PAPER_DATABASE})

target_compile_definitions(vellora_print PUBLIC VELLORA_PAPER_DATABASE_BUILT="${VELLORA_PAPER_DATABASE}")
# The print suite reads it, the app suite's CLI tests copy it on first use.
foreach(suite print_tests app_tests shell_tests)
  if(TARGET ${suite})
    add_dependencies(${suite} paper_database)
  endif()
endforeach()
install(FILES ${VELLORA_PAPER_DATABASE} DESTINATION share/vellora/paper)
