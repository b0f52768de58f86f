# Shared settings and the helpers each folder's CMakeLists.txt uses.

add_library(sb_options INTERFACE)
target_include_directories(sb_options INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_features(sb_options INTERFACE cxx_std_20)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(sb_options INTERFACE -Wall -Wextra -Wpedantic)
    if(SB_WERROR)
        target_compile_options(sb_options INTERFACE -Werror)
    endif()
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(sb_options INTERFACE -Wno-deprecated-experimental-coroutine)
    endif()
endif()

# Checks of broken invariants (SB_CHECK) stop debug builds; release builds keep the logged fallback.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(sb_checks_default ON)
else()
    set(sb_checks_default OFF)
endif()
option(SB_CHECKS "Stop on a broken invariant (SB_CHECK)" ${sb_checks_default})
if(SB_CHECKS)
    target_compile_definitions(sb_options INTERFACE SB_CHECKS=1)
endif()

if(EMSCRIPTEN)
    # Parsers catch their failures; wasm exceptions cost nothing until one is thrown.
    target_compile_options(sb_options INTERFACE -fwasm-exceptions)
    target_link_options(sb_options INTERFACE -fwasm-exceptions)
endif()

# sb_module(NAME [DEPS targets...]): a static library of every .cpp in this folder (not its subfolders).
function(sb_module name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        # Header-only so far: an empty unit keeps it an ordinary library.
        set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
        file(WRITE ${sources} "")
    endif()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC sb_options ${ARG_DEPS})
endfunction()

# sb_test(NAME [DEPS targets...]): a GoogleTest executable of every .cpp in this folder.
function(sb_test name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return() # folder still empty
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE sb_options ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE SB_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "LP_NUM_THREADS=2;SDL_AUDIODRIVER=dummy")
endfunction()

# sb_bench(NAME [DEPS targets...]): a benchmark executable of every .cpp in this folder.
function(sb_bench name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return() # folder still empty
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE sb_options ${ARG_DEPS})
    target_compile_definitions(${name} PRIVATE SB_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# Folders the web build leaves out: they need SDL2 or are desktop tools.
set(SB_DESKTOP_ONLY_DIRS "engine/audio/sdl|platform/desktop|platform/headless|tools")

# The web build takes the host's header-only packages (nlohmann-json, stb)
# through a folder holding just those, so the rest of /usr/include never
# shadows emscripten's own C library. Folders that call
# find_package(nlohmann_json) find the target made here.
function(sb_web_host_headers)
    set(dir ${CMAKE_BINARY_DIR}/host-include)
    file(MAKE_DIRECTORY ${dir})
    foreach(name nlohmann stb)
        if(NOT EXISTS /usr/include/${name})
            message(FATAL_ERROR "/usr/include/${name} is missing: run scripts/setup.sh")
        endif()
        if(NOT EXISTS ${dir}/${name})
            file(CREATE_LINK /usr/include/${name} ${dir}/${name} SYMBOLIC)
        endif()
    endforeach()
    add_library(sb_host_json INTERFACE)
    target_include_directories(sb_host_json SYSTEM INTERFACE ${dir})
    add_library(nlohmann_json::nlohmann_json ALIAS sb_host_json)
    target_include_directories(sb_options SYSTEM INTERFACE ${dir})
    set(config ${CMAKE_BINARY_DIR}/host-cmake)
    file(WRITE ${config}/nlohmann_jsonConfig.cmake
        "# nlohmann_json::nlohmann_json is defined by the top-level project for the web build.\n")
    set(nlohmann_json_DIR ${config} CACHE PATH "nlohmann_json for the web build" FORCE)
endfunction()

# sb_embed_glsl(TARGET CLASS): builds the .glsl files of this folder's shaders/
# into TARGET as text, reachable through the generated "CLASS.h" (CLASS::Find).
function(sb_embed_glsl target class)
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/shaders/*.glsl)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${class}.cpp)
    set(header ${CMAKE_CURRENT_BINARY_DIR}/${class}.h)
    add_custom_command(OUTPUT ${out} ${header}
        COMMAND ${CMAKE_COMMAND} -DSHADER_DIR=${CMAKE_CURRENT_SOURCE_DIR}/shaders -DCLASS=${class} -DOUT=${out}
                -DHEADER=${header} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedShaders.cmake
        DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/EmbedShaders.cmake
        COMMENT "Embedding the GLSL shaders of ${CMAKE_CURRENT_SOURCE_DIR}/shaders")
    target_sources(${target} PRIVATE ${out} ${header})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
