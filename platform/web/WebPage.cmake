# The page (web build only): sketchbloom.js + .wasm + .data and index.html in
# <build>/page. main/ holds the browser glue.
file(GLOB sb_web_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/main/*.cpp)
add_executable(sketchbloom_web ${sb_web_sources})
target_link_libraries(sketchbloom_web PRIVATE platform_web engine_render_gl engine_audio_web engine_store game)
set(sb_page_dir ${CMAKE_BINARY_DIR}/page)
set_target_properties(sketchbloom_web PROPERTIES OUTPUT_NAME sketchbloom SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${sb_page_dir})

# The content the page reads, staged so that only what the game uses is packed
# (see stage_content.py).
# Debian's python3 first: it sees Debian's fonttools. Any other one stages the whole font.
find_program(SB_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(SB_PYTHON3 python3 REQUIRED)
set(sb_stage ${CMAKE_BINARY_DIR}/page-content)
set(sb_stamp ${CMAKE_BINARY_DIR}/page-content.stamp)
file(GLOB_RECURSE sb_content_files CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/content/levels/* ${CMAKE_SOURCE_DIR}/content/config/* ${CMAKE_SOURCE_DIR}/content/fonts/*)
# The folders whose strings the font must cover.
set(sb_text_dirs game player presentation services widgets engine/ui)
set(sb_text_paths "")
set(sb_text_globs "")
foreach(dir IN LISTS sb_text_dirs)
    list(APPEND sb_text_paths ${CMAKE_SOURCE_DIR}/${dir})
    list(APPEND sb_text_globs ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
endforeach()
file(GLOB_RECURSE sb_text_files CONFIGURE_DEPENDS ${sb_text_globs})
add_custom_command(OUTPUT ${sb_stamp}
    COMMAND ${SB_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/stage_content.py
            --content ${CMAKE_SOURCE_DIR}/content --out ${sb_stage} --stamp ${sb_stamp} --sources ${sb_text_paths}
    DEPENDS ${sb_content_files} ${sb_text_files} ${CMAKE_CURRENT_SOURCE_DIR}/stage_content.py
    COMMENT "Staging the page's content")
# The remote values the page fetches from its own site (a studio edits this copy on its server).
add_custom_command(OUTPUT ${sb_page_dir}/remote_config.json
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/content/config/remote_config.json ${sb_page_dir}/remote_config.json
    DEPENDS ${CMAKE_SOURCE_DIR}/content/config/remote_config.json)
add_custom_target(sketchbloom_web_content DEPENDS ${sb_stamp} ${sb_page_dir}/remote_config.json)
add_dependencies(sketchbloom_web sketchbloom_web_content)

# The page around the linked game: shell, manifest, icons, service worker,
# build version and the .br / .gz files (see finish_page.py). The target to
# build is sketchbloom_web_page.
file(GLOB sb_web_shell CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/* ${CMAKE_SOURCE_DIR}/web/icons/*)
set(sb_page_stamp ${CMAKE_BINARY_DIR}/page.stamp)
add_custom_command(OUTPUT ${sb_page_stamp}
    COMMAND ${SB_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/finish_page.py
            --web ${CMAKE_SOURCE_DIR}/web --page ${sb_page_dir} --stamp ${sb_page_stamp}
    DEPENDS sketchbloom_web ${sb_web_shell} ${CMAKE_CURRENT_SOURCE_DIR}/finish_page.py
    COMMENT "Finishing the page")
add_custom_target(sketchbloom_web_page ALL DEPENDS ${sb_page_stamp})
set_property(TARGET sketchbloom_web APPEND PROPERTY LINK_DEPENDS ${sb_stamp})

target_link_options(sketchbloom_web PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
    -sENVIRONMENT=web
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_sb_state,_sb_page_hide,_sb_page_show,_sb_page_cover
    -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
    --preload-file ${sb_stage}@/content)

