# Cross-compiling for 64-bit Windows with Debian's MinGW-w64
# (g++-mingw-w64-x86-64-posix), tests run under Wine.  The toolkit-free
# targets alone:
#
#   cmake -S . -B build-win -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DNUMVORA_BUILD_GUI=OFF -DNUMVORA_BUILD_BENCH=OFF
#
# The desktop program too, with the Qt that scripts/windows-qt builds: add
# -DNUMVORA_WINDOWS_QT=<its prefix> (scripts/gates/70-windows-cross does).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NUMVORA_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix flavour: std::thread and std::mutex need its winpthreads runtime.
set(CMAKE_C_COMPILER ${NUMVORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NUMVORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NUMVORA_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NUMVORA_MINGW_TRIPLET})
# Qt for Windows (scripts/windows-qt prints its prefix) is found there too.
if(NUMVORA_WINDOWS_QT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${NUMVORA_WINDOWS_QT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static C and C++ runtimes, so that the .exe files run on a bare Windows (and
# under Wine) without libstdc++ or winpthread DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine.  WINEPREFIX and WINEDEBUG come from the
# caller's environment (scripts/gates/70-windows-cross sets both).
find_program(NUMVORA_WINE NAMES wine wine64)
if(NUMVORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NUMVORA_WINE})
endif()
