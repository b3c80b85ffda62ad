# Cross-compiling for 64-bit Arm (Raspberry Pi 3, 4 and 5 and boards like them) with Debian's
# aarch64-linux-gnu GCC against an arm64 Debian root, the sysroot. scripts/cross_arm64.sh makes
# one in build/arm64-sysroot and passes it as VANTELO_ARM64_SYSROOT; any arm64 Debian 12 root with
# the development packages that script lists will do.
#
# What the build runs itself (tests, test discovery, the tool that writes the shutter sound) runs
# under qemu-user with the sysroot as the prefix of the dynamic loader and the libraries, so no
# binfmt registration is needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The toolchain file is read again for every try_compile, where only the environment survives.
if(VANTELO_ARM64_SYSROOT)
  set(ENV{VANTELO_ARM64_SYSROOT} "${VANTELO_ARM64_SYSROOT}")
endif()
set(sysroot "$ENV{VANTELO_ARM64_SYSROOT}")
if(NOT IS_DIRECTORY "${sysroot}/usr/include/aarch64-linux-gnu")
  message(FATAL_ERROR "VANTELO_ARM64_SYSROOT='${sysroot}' is not an arm64 Debian root; "
                      "scripts/cross_arm64.sh makes one")
endif()

set(CMAKE_SYSROOT "${sysroot}")
set(CMAKE_FIND_ROOT_PATH "${sysroot}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# pkg-config reads the sysroot's .pc files and prefixes the paths they name with it.
set(ENV{PKG_CONFIG_LIBDIR}
  "${sysroot}/usr/lib/aarch64-linux-gnu/pkgconfig:${sysroot}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${sysroot}")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L "${sysroot}")

# Qt's tools (moc, rcc, uic) are the build machine's; they must be the same Qt version as the
# sysroot's libraries, which two Debian 12 installations are.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
