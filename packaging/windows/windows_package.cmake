# KAKERU for Windows as one folder that plays from wherever it lies:
#
#   cmake --install <build> --prefix <folder>
#
# lays out KAKERU.exe and chime.dll with everything they load beside them:
# Qt's DLLs with the platform and style plugins in their subfolders, SDL2.dll
# and the C++ runtime's DLLs. Qt finds its plugins from the program's folder,
# so no qt.conf and no path of the build machine is needed.
# scripts/windows-build.sh zips that folder and builds the installer from it
# with the NSIS script configured here.

install(TARGETS KAKERU chime RUNTIME DESTINATION .)

# Qt's own DLLs and the two plugins a Widgets program needs on Windows.
foreach(module Core Gui Widgets)
  install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION .)
endforeach()
foreach(plugin QWindowsIntegrationPlugin:platforms QWindowsVistaStylePlugin:styles)
  string(REPLACE ":" ";" plugin ${plugin})
  list(GET plugin 0 target)
  list(GET plugin 1 folder)
  if(NOT TARGET Qt6::${target})
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
  endif()
  install(FILES $<TARGET_FILE:Qt6::${target}> DESTINATION ${folder})
endforeach()

# SDL2.dll: the import library is what the target names; the DLL sits in bin/.
find_package(SDL2 CONFIG REQUIRED)
get_target_property(sdl_config SDL2::SDL2 IMPORTED_CONFIGURATIONS)
list(GET sdl_config 0 sdl_config)
get_target_property(sdl_dll SDL2::SDL2 IMPORTED_LOCATION_${sdl_config})
install(FILES ${sdl_dll} DESTINATION .)

# The C++ runtime that the program, chime.dll, Qt and SDL2 share.
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
    OUTPUT_VARIABLE runtime_file OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${runtime_file}" OR NOT EXISTS "${runtime_file}")
    find_file(runtime_file_${runtime} ${runtime}
      PATHS /usr/${KAKERU_MINGW_TRIPLET}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    set(runtime_file ${runtime_file_${runtime}})
  endif()
  if(NOT runtime_file)
    message(FATAL_ERROR "The C++ runtime's ${runtime} was not found beside ${CMAKE_CXX_COMPILER}")
  endif()
  install(FILES ${runtime_file} DESTINATION .)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

# Everything stripped, as a program for players is: symbols and debugging
# information would only add megabytes (libstdc++ alone carries 20 MB).
install(CODE "
  file(GLOB_RECURSE binaries \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\"
                             \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.exe\")
  foreach(file IN LISTS binaries)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()")

set(KAKERU_WINDOWS_PACKAGE KAKERU-${PROJECT_VERSION}-windows-x64)
file(WRITE ${CMAKE_BINARY_DIR}/windows-package-name.txt "${KAKERU_WINDOWS_PACKAGE}\n")
# NSIS numbers a version with four parts.
math(EXPR KAKERU_VERSION_QUAD_MINOR "${PROJECT_VERSION_MINOR}")
set(KAKERU_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${KAKERU_VERSION_QUAD_MINOR}.0.0)
configure_file(${CMAKE_CURRENT_LIST_DIR}/KAKERU.nsi.in ${CMAKE_BINARY_DIR}/KAKERU.nsi @ONLY)
