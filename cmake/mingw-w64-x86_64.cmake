# Cross-builds the Windows programs (x86_64) with Debian's mingw-w64 compilers, the "posix"
# thread model (std::thread and std::mutex need it), and runs them under wine: ctest and the
# test discovery start each .exe through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAV1_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAV1_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAV1_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TAV1_MINGW_PREFIX}-windres)

# Only the compilers' own Windows libraries: nothing of the Linux system leaks in.
set(CMAKE_FIND_ROOT_PATH /usr/${TAV1_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each .exe runs on a bare Windows 10/11: libgcc, libstdc++ and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs run under wine with a prefix of their own inside the build folder.
get_filename_component(TAV1_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TAV1_SOURCE_ROOT}/scripts/wine-run.sh")
