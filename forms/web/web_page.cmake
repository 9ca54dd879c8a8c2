# KAKERU on the web: the page around the program, and the Japanese faces it
# draws with, cut down at build time to the characters the program shows.
# Included by forms/CMakeLists.txt when building with emscripten.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(KAKERU_PYFTSUBSET pyftsubset REQUIRED)
set(KAKERU_IPA_FONT_DIR /usr/share/fonts/opentype/ipafont-gothic
  CACHE PATH "Where the IPA gothic faces are (Debian's fonts-ipafont-gothic)")
set(KAKERU_IPA_FONT_LICENSE /usr/share/doc/fonts-ipafont-gothic/copyright
  CACHE FILEPATH "The IPA fonts' licence, shipped beside the page")

set(web_dir ${CMAKE_CURRENT_SOURCE_DIR}/web)
set(fonts_dir ${CMAKE_CURRENT_BINARY_DIR}/fonts)
file(GLOB program_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/game/*.cpp ${PROJECT_SOURCE_DIR}/game/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
add_custom_command(
  OUTPUT ${fonts_dir}/characters.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${fonts_dir}
  COMMAND Python3::Interpreter ${web_dir}/program_characters.py ${fonts_dir}/characters.txt ${program_sources}
  DEPENDS ${web_dir}/program_characters.py ${program_sources}
  COMMENT "Listing the characters KAKERU shows"
  VERBATIM)

# IPAGothic (fixed) and IPAPGothic (proportional): the stand-ins of fonts.h.
set(font_files)
foreach(face ipag ipagp)
  add_custom_command(
    OUTPUT ${fonts_dir}/${face}.ttf
    COMMAND ${KAKERU_PYFTSUBSET} ${KAKERU_IPA_FONT_DIR}/${face}.ttf
            --text-file=${fonts_dir}/characters.txt --output-file=${fonts_dir}/${face}.ttf
            --layout-features=* --no-hinting --desubroutinize
    DEPENDS ${fonts_dir}/characters.txt ${KAKERU_IPA_FONT_DIR}/${face}.ttf
    COMMENT "Cutting ${face}.ttf down to KAKERU's characters"
    VERBATIM)
  list(APPEND font_files ${fonts_dir}/${face}.ttf)
endforeach()
qt_add_resources(kakeru_forms kakeru_web_fonts
  PREFIX /kakeru/fonts
  BASE ${fonts_dir}
  FILES ${font_files})

# The page: KAKERU's own index.html in place of Qt's, and the fonts' licence.
set(page_dir ${KAKERU_OUTPUT_DIR})
configure_file(${web_dir}/index.html ${page_dir}/index.html COPYONLY)
configure_file(${KAKERU_IPA_FONT_LICENSE} ${page_dir}/IPA_Font_License.txt COPYONLY)
