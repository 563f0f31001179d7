# Every program and library is built hardened, as Debian builds its own
# packages: position-independent executables, relocations made read-only
# and bound at start-up, a stack protector, and glibc's checked string and
# I/O functions wherever the code is optimised (the checks need the
# optimiser, and the sanitizer build checks memory its own way).
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
add_link_options(LINKER:-z,relro LINKER:-z,now)
if(NOT BRUNSVOLL_SANITIZE)
  set(_optimised $<NOT:$<CONFIG:Debug>>)
  add_compile_options($<${_optimised}:-U_FORTIFY_SOURCE> $<${_optimised}:-D_FORTIFY_SOURCE=2>)
endif()
