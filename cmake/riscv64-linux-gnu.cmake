# Cross build for riscv64 (64-bit RISC-V) with Debian's cross compilers (g++-riscv64-linux-gnu).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(DESKTRIO_TRIPLET riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
