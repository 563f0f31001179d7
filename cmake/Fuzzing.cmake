# The fuzzing build (-DBRUNSVOLL_FUZZ=ON, with clang): the Qt-free libraries
# instrumented for libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# and the fuzz targets of fuzz/, each run by CTest for a fixed number of runs.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR
    "The fuzzing build needs clang and its libFuzzer runtime (Debian: clang, "
    "libclang-rt-14-dev): configure with -DCMAKE_CXX_COMPILER=clang++.")
endif()
if(BRUNSVOLL_SANITIZE)
  message(FATAL_ERROR "BRUNSVOLL_FUZZ brings its own sanitizers; leave BRUNSVOLL_SANITIZE off.")
endif()

set(BRUNSVOLL_FUZZ_SANITIZERS address,undefined)
add_compile_options(-fsanitize=fuzzer-no-link,${BRUNSVOLL_FUZZ_SANITIZERS}
                    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=${BRUNSVOLL_FUZZ_SANITIZERS})

add_subdirectory(src/core)
add_subdirectory(src/log)
add_subdirectory(src/hexfile)
add_subdirectory(src/serial)
add_subdirectory(src/net)
add_subdirectory(src/fft)
add_subdirectory(src/check)
add_subdirectory(src/plot)
find_package(Threads REQUIRED)
add_subdirectory(src/campaign)
add_subdirectory(tools/batchscript)
add_subdirectory(tools/board)

enable_testing()
add_subdirectory(fuzz)
