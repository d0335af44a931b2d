# The web build (emcmake cmake, from scripts/web.sh): the same engine, game and assets, compiled to
# WebAssembly and drawn with WebGL 2. The libraries come from KURVO_WEB_PREFIX, where scripts/web.sh
# builds them from Debian's source packages. The build picks the platform files: the desktop-only
# back ends below are left out, and the Web* files stand in for them.
set(KURVO_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Libraries built for the web")
set(KURVO_WEB_MAX_PIXEL_RATIO 2 CACHE STRING "Highest device pixel ratio the page draws at")

# The header-only libraries are Debian's own; only their folders are put on the path, never /usr/include.
set(KURVO_WEB_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(dir glm stb nlohmann)
  if(NOT EXISTS ${KURVO_WEB_HEADERS}/${dir})
    file(MAKE_DIRECTORY ${KURVO_WEB_HEADERS})
    file(CREATE_LINK /usr/include/${dir} ${KURVO_WEB_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()

# The same include roots as the desktop build: each layer sees its own and the ones below.
set(KURVO_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)
foreach(layer engine game app)
  file(MAKE_DIRECTORY ${KURVO_INCLUDE_ROOTS}/${layer})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${KURVO_INCLUDE_ROOTS}/${layer}/${layer} SYMBOLIC)
endforeach()

set(KURVO_WEB_DESKTOP_ONLY
    engine/prefs/SqliteStore.cpp           # settings: WebStorage on the browser's storage
    engine/prefs/SqliteStoreWrites.cpp
    engine/prefs/SqliteFiles.cpp
    engine/services/PlatformServices.cpp   # WebPlatformServices: no worker thread, browser vibration
    engine/services/FolderLock.cpp         # no data folder to share: progress is in the browser's storage
    engine/render/WindowedRunLoop.cpp      # WebRunLoop: the browser's animation frame calls each frame
    engine/core/Threads.cpp                # WebThreads: a page starts no threads
    engine/ui/FontFiles.cpp                # WebFontFiles: fallback faces fetched beside the page
    engine/render/SdlGraphicsContext.cpp   # WebGraphicsContext: WebGL's lost and restored context
    engine/core/SdlLibrary.cpp)            # WebSdlLibrary: SDL is linked in, not loaded
file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS engine/*.cpp)
foreach(f ${KURVO_WEB_DESKTOP_ONLY})
  list(REMOVE_ITEM ENGINE_SOURCES ${CMAKE_SOURCE_DIR}/${f})
endforeach()
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS game/*.cpp)
# The program around the game, as on the desktop (its main.cpp aside), and the web's own main.
file(GLOB APP_SOURCES CONFIGURE_DEPENDS app/*.cpp)
list(REMOVE_ITEM APP_SOURCES ${CMAKE_SOURCE_DIR}/app/main.cpp)
file(GLOB WEB_APP_SOURCES CONFIGURE_DEPENDS app/web/*.cpp)

set(KURVO_WEB_FLAGS -fexceptions)
set(KURVO_WEB_WARNINGS -Wall -Wextra -Wpedantic -Werror
    # The coroutine types come from the library's experimental header (web/include/coroutine).
    -Wno-deprecated-experimental-coroutine)

add_library(kurvo_web_engine OBJECT ${ENGINE_SOURCES})
# The include shims go first: they stand in for what the web compiler's library lacks.
target_include_directories(kurvo_web_engine SYSTEM BEFORE PUBLIC ${CMAKE_SOURCE_DIR}/web/include)
target_include_directories(kurvo_web_engine PUBLIC ${KURVO_INCLUDE_ROOTS}/engine ${CMAKE_BINARY_DIR}/generated)
# SDL's own folder as a plain include, ahead of the compiler's bundled SDL headers.
target_include_directories(kurvo_web_engine PRIVATE ${KURVO_WEB_PREFIX}/include/SDL2)
target_include_directories(kurvo_web_engine SYSTEM PUBLIC ${KURVO_WEB_HEADERS})
target_include_directories(kurvo_web_engine SYSTEM PRIVATE ${KURVO_WEB_HEADERS}/stb ${KURVO_WEB_PREFIX}/include
                           ${KURVO_WEB_PREFIX}/include/bullet)
target_compile_options(kurvo_web_engine PUBLIC ${KURVO_WEB_FLAGS} PRIVATE ${KURVO_WEB_WARNINGS})
target_compile_definitions(kurvo_web_engine PUBLIC KURVO_SOURCE_ASSETS="/assets")

add_library(kurvo_web_game OBJECT ${GAME_SOURCES})
target_include_directories(kurvo_web_game PUBLIC ${KURVO_INCLUDE_ROOTS}/game)
target_compile_options(kurvo_web_game PRIVATE ${KURVO_WEB_WARNINGS})
target_link_libraries(kurvo_web_game PUBLIC kurvo_web_engine)

add_executable(kurvo ${WEB_APP_SOURCES} ${APP_SOURCES})
target_compile_options(kurvo PRIVATE ${KURVO_WEB_WARNINGS})
target_include_directories(kurvo PRIVATE ${KURVO_INCLUDE_ROOTS}/app ${KURVO_WEB_PREFIX}/include/SDL2)
target_link_libraries(kurvo PRIVATE kurvo_web_game kurvo_web_engine
  ${KURVO_WEB_PREFIX}/lib/libSDL2.a ${KURVO_WEB_PREFIX}/lib/libBulletDynamics.a
  ${KURVO_WEB_PREFIX}/lib/libBulletCollision.a ${KURVO_WEB_PREFIX}/lib/libLinearMath.a ${KURVO_WEB_PREFIX}/lib/libmd.a)

# The fonts cut down to what the game draws (scripts/subset_fonts.py): the interface's two go into
# kurvo.data at the folder the engine looks in; the fallback faces are fetched from fonts/ beside
# the page when a name first needs one.
set(KURVO_WEB_FONTS /usr/share/fonts/truetype/dejavu)
set(KURVO_WEB_PACKED_FONTS ${CMAKE_BINARY_DIR}/font-subsets)
set(KURVO_WEB_FONT_OUTPUTS ${KURVO_WEB_PACKED_FONTS}/DejaVuSans.ttf ${KURVO_WEB_PACKED_FONTS}/DejaVuSans-Bold.ttf
    ${CMAKE_BINARY_DIR}/fonts/DroidSansFallbackFull.ttf ${CMAKE_BINARY_DIR}/fonts/NanumGothic.ttf
    ${CMAKE_BINARY_DIR}/fonts/Lohit-Devanagari.ttf ${CMAKE_BINARY_DIR}/fonts/Symbola_hint.ttf)
add_custom_command(OUTPUT ${KURVO_WEB_FONT_OUTPUTS}
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/subset_fonts.py ${KURVO_WEB_PACKED_FONTS} ${CMAKE_BINARY_DIR}/fonts
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/subset_fonts.py
  COMMENT "Cutting the fonts down to the scripts the game draws"
  VERBATIM)
add_custom_target(kurvo_fonts DEPENDS ${KURVO_WEB_FONT_OUTPUTS})
add_dependencies(kurvo kurvo_fonts)
target_link_options(kurvo PRIVATE ${KURVO_WEB_FLAGS}
  -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864 -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=[ccall,FS] "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/library_kurvo.js"
 
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${KURVO_WEB_PACKED_FONTS}/DejaVuSans.ttf@${KURVO_WEB_FONTS}/DejaVuSans.ttf"
  "SHELL:--preload-file ${KURVO_WEB_PACKED_FONTS}/DejaVuSans-Bold.ttf@${KURVO_WEB_FONTS}/DejaVuSans-Bold.ttf")
set_target_properties(kurvo PROPERTIES SUFFIX ".js")
# Any change of the content repacks the data file.
file(GLOB_RECURSE KURVO_WEB_ASSET_FILES CONFIGURE_DEPENDS assets/*)
set_property(TARGET kurvo APPEND PROPERTY LINK_DEPENDS ${KURVO_WEB_ASSET_FILES} ${CMAKE_SOURCE_DIR}/web/library_kurvo.js
             ${KURVO_WEB_PACKED_FONTS}/DejaVuSans.ttf ${KURVO_WEB_PACKED_FONTS}/DejaVuSans-Bold.ttf)

# The page around the game and the built game, alone in build/web/site (the folder to publish),
# with the cache name of this build's files, the icons and compressed copies.
file(GLOB KURVO_WEB_PAGE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/page/*)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/page.stamp
  COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${CMAKE_SOURCE_DIR}/web/page -DOUT_DIR=${CMAKE_BINARY_DIR}
          -DMAX_PIXEL_RATIO=${KURVO_WEB_MAX_PIXEL_RATIO} -P ${CMAKE_SOURCE_DIR}/cmake/WebPage.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/page.stamp
  DEPENDS ${KURVO_WEB_PAGE} kurvo ${CMAKE_SOURCE_DIR}/cmake/WebPage.cmake
  COMMENT "Putting the page together in site/"
  VERBATIM)
add_custom_target(kurvo_page ALL DEPENDS ${CMAKE_BINARY_DIR}/page.stamp)

# The headless runner under Node.js, for measuring what the wasm build itself costs against the
# native one (bench/run): the desktop's own main, the real file system, no page. Built only when
# asked for (cmake --build build/web --target kurvo_node).
add_executable(kurvo_node EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/app/main.cpp ${APP_SOURCES})
target_compile_options(kurvo_node PRIVATE ${KURVO_WEB_WARNINGS})
target_include_directories(kurvo_node PRIVATE ${KURVO_INCLUDE_ROOTS}/app ${KURVO_WEB_PREFIX}/include/SDL2)
target_link_libraries(kurvo_node PRIVATE kurvo_web_game kurvo_web_engine
  ${KURVO_WEB_PREFIX}/lib/libSDL2.a ${KURVO_WEB_PREFIX}/lib/libBulletDynamics.a
  ${KURVO_WEB_PREFIX}/lib/libBulletCollision.a ${KURVO_WEB_PREFIX}/lib/libLinearMath.a ${KURVO_WEB_PREFIX}/lib/libmd.a)
target_link_options(kurvo_node PRIVATE ${KURVO_WEB_FLAGS}
  # Compiled at once, not streamed: this emscripten streams through fetch, which Node.js 18 and
  # later have but cannot point at a file.
  -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864 -sEXIT_RUNTIME=1
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/library_kurvo.js"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/node-environment.js")
set_target_properties(kurvo_node PROPERTIES SUFFIX ".js")
