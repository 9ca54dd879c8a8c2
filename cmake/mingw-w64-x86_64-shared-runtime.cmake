# Like mingw-w64-x86_64.cmake, but with the C++ runtime as DLLs beside the
# program (libstdc++-6, libgcc_s_seh-1, libwinpthread-1): for the whole
# program, where KAKERU.exe, chime.dll, Qt and SDL2 then share one runtime.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
# Without that file's -static.
set(CMAKE_EXE_LINKER_FLAGS_INIT "")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "")
