# Cross build for 32-bit Windows with Debian's mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# What a program uses of the C++ runtime goes into the executable, so that a bare Windows needs
# no extra DLL. tarvido.exe itself uses none of it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# tarvido.exe is stripped on its own (shell/CMakeLists.txt), beside an unstripped twin. A build
# tree from when every program was stripped still has -s in its cache.
if(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL STREQUAL "-s")
  set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL "" CACHE STRING "Linker flags for MinSizeRel" FORCE)
endif()
