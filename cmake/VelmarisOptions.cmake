# Warnings and sanitizers shared by every target of the project.

add_library(velmaris_warnings INTERFACE)
target_compile_options(velmaris_warnings INTERFACE -Wall -Wextra)

if(VELMARIS_SANITIZE STREQUAL "address")
    set(_velmaris_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(VELMARIS_SANITIZE STREQUAL "thread")
    set(_velmaris_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT VELMARIS_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VELMARIS_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(_velmaris_san)
    add_compile_options(${_velmaris_san})
    add_link_options(${_velmaris_san})
endif()

# The fuzz build instruments every library for libFuzzer's coverage; only the
# fuzz targets link the fuzzer's main (fuzz/CMakeLists.txt).
if(VELMARIS_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VELMARIS_BUILD_FUZZERS needs clang (-DCMAKE_CXX_COMPILER=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# velmaris_add_library(<target> <dir> <export-define> [DEPS ...])
# A shared library from every source of <dir>; the repository root is its
# include directory, as it is for every target.
function(velmaris_add_library target dir)
    cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*/*.cpp)
    file(GLOB _headers CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*/*.h)
    add_library(${target} SHARED ${_sources} ${_headers})
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS} velmaris_warnings)
    # Exported functions are not replaced by other objects at load time, so
    # the compiler may inline them inside the library (GCC assumes otherwise).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -fno-semantic-interposition)
    endif()
    set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()
