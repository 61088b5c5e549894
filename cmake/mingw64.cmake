# Cross-compiles for 64-bit Windows with Debian's MinGW-w64, on this machine. Used for Qt
# itself (scripts/windows-qt) and for Oxbrook (the "windows" preset).
#
# The -posix compilers: their libstdc++ has std::thread and std::mutex, which Qt needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(OXBROOK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OXBROOK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OXBROOK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${OXBROOK_MINGW_TRIPLE}-windres)

# Qt for Windows as scripts/windows-qt installs it and oneTBB as scripts/windows-tbb does;
# OXBROOK_WINDOWS_QT and OXBROOK_WINDOWS_TBB name others. Read from the environment each
# time, since CMake reads this file again for every check it compiles.
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(oxbrook_windows_cache $ENV{XDG_CACHE_HOME}/oxbrook)
else()
    set(oxbrook_windows_cache $ENV{HOME}/.cache/oxbrook)
endif()
if(DEFINED ENV{OXBROOK_WINDOWS_QT})
    set(OXBROOK_WINDOWS_QT $ENV{OXBROOK_WINDOWS_QT})
else()
    set(OXBROOK_WINDOWS_QT ${oxbrook_windows_cache}/qt-6.4.2-mingw64)
endif()
if(DEFINED ENV{OXBROOK_WINDOWS_TBB})
    set(OXBROOK_WINDOWS_TBB $ENV{OXBROOK_WINDOWS_TBB})
else()
    set(OXBROOK_WINDOWS_TBB ${oxbrook_windows_cache}/onetbb-2021.8.0-mingw64)
endif()

# Headers, libraries and CMake packages come from the MinGW tree, that Qt and that oneTBB
# only, never from this Linux system; programs (compilers, Qt's host tools) from this system.
set(CMAKE_FIND_ROOT_PATH /usr/${OXBROOK_MINGW_TRIPLE} ${OXBROOK_WINDOWS_QT} ${OXBROOK_WINDOWS_TBB})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# moc, rcc and uic of Debian's own Qt of the same version serve the Windows build.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
