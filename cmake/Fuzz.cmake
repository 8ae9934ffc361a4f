# The fuzz build: the libraries that read bytes from outside (tester frames, config.ini, workbooks,
# received transfer files, stored parameter rows, rich text) and the fuzz targets that feed them.
# Everything is compiled with libFuzzer's coverage and the address and undefined-behaviour
# sanitizers; any report of undefined behaviour stops the run. The libraries stay out of "all":
# only what the targets link is built.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TESTER_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

# Assertions stay on, Qt's among them, and -O1 keeps the runs fast and the traces readable.
set(CMAKE_BUILD_TYPE Debug)
set(CMAKE_CXX_FLAGS_DEBUG "-g -O1")
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets SerialPort Network PrintSupport)
find_package(SQLite3 REQUIRED)

foreach(folder src/common src/platform src/xlsx src/settings src/tester src/params src/records
               src/transfer
               src/richtext tools/transfer-decode)
  add_subdirectory(${folder} EXCLUDE_FROM_ALL)
endforeach()
add_subdirectory(tests/fuzz)
