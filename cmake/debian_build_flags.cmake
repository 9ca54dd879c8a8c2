# Debian's hardening flags, as dpkg-buildflags gives them with
# hardening=+all: stack protector, format checks, relocations read-only and
# bound at start-up (bindnow), and fortified libc calls. Every build gets
# them, since any build tree may be packaged; -ffile-prefix-map keeps the
# source and build folders' paths out of the binaries, so that two build trees
# give the same bytes. Fortify is left out of the sanitized builds, whose
# sanitizers check those calls themselves.
option(KAKERU_HARDENING "Build with Debian's hardening flags" ON)
if(KAKERU_HARDENING AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT MSVC)
  add_compile_options(
    -fstack-protector-strong -Wformat -Werror=format-security
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  if(NOT KAKERU_SANITIZE AND NOT KAKERU_FUZZ)
    # Fortify needs the optimiser; a compiler that sets a level of its own
    # is overruled.
    add_compile_options(
      $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
endif()

# moc includes each header by its path relative to the build folder unless
# told the include path; that path would differ between two build trees.
set(CMAKE_AUTOMOC_PATH_PREFIX ON)
