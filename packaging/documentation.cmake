# What a player and a distribution read: the licence as a Debian copyright
# file, the changelog and the manual page, compressed as Debian wants them.
# gzip -n leaves out the file's name and time, so that the same source
# gives the same bytes.
find_program(KAKERU_GZIP gzip REQUIRED)

# kakeru_gzip(SOURCE OUTPUT): OUTPUT is SOURCE compressed, made at build time.
function(kakeru_gzip source output)
  get_filename_component(uncompressed ${output} NAME_WLE)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/${uncompressed})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${KAKERU_GZIP} -9nf ${copy}
    DEPENDS ${source}
    VERBATIM)
endfunction()

set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
set(manual_page ${CMAKE_CURRENT_BINARY_DIR}/KAKERU.6.gz)
kakeru_gzip(${CMAKE_CURRENT_SOURCE_DIR}/changelog ${changelog})
kakeru_gzip(${CMAKE_CURRENT_SOURCE_DIR}/KAKERU.6 ${manual_page})
add_custom_target(kakeru_documentation ALL DEPENDS ${changelog} ${manual_page})

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/copyright ${changelog} DESTINATION ${KAKERU_DOC_DIR})
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
