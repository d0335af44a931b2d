# Puts exactly the files of the page into ${OUT_DIR}/site, the one folder to publish: the page
# (web/page), the built game, the PNG icons drawn from the SVG one, and a gzip (and, where
# Debian's brotli is installed, a brotli) copy beside each file that compresses. The service
# worker's cache is named after a digest of the game's files, so a new build replaces the cached
# copy on the next visit.
set(SITE ${OUT_DIR}/site)
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})

file(SHA256 ${OUT_DIR}/kurvo.wasm WASM_HASH)
file(SHA256 ${OUT_DIR}/kurvo.data DATA_HASH)
file(SHA256 ${OUT_DIR}/kurvo.js JS_HASH)
string(SHA256 BUILD_ID "${WASM_HASH}${DATA_HASH}${JS_HASH}")
string(SUBSTRING ${BUILD_ID} 0 16 BUILD_ID)
file(GLOB page_files ${PAGE_DIR}/*)
foreach(f ${page_files})
  get_filename_component(name ${f} NAME)
  configure_file(${f} ${SITE}/${name} @ONLY)
endforeach()
file(COPY ${OUT_DIR}/kurvo.js ${OUT_DIR}/kurvo.wasm ${OUT_DIR}/kurvo.data DESTINATION ${SITE})
# The fallback faces, fetched only when a name needs one.
file(GLOB fallback_fonts RELATIVE ${OUT_DIR} ${OUT_DIR}/fonts/*.ttf)
if(fallback_fonts)
  file(COPY ${OUT_DIR}/fonts DESTINATION ${SITE} FILES_MATCHING PATTERN "*.ttf")
endif()

# The icons a phone asks for: any-purpose ones with the SVG's rounded corners, and a maskable one
# (also the home-screen icon of iOS, which wants no transparency) that fills the whole square with
# the sky and keeps the drawing inside the middle 80 %, the part every mask shape leaves.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing (apt-get install librsvg2-bin; scripts/web.sh installs it)")
endif()
file(READ ${PAGE_DIR}/icon.svg icon)
string(REGEX REPLACE "<svg[^>]*>" "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\"><rect width=\"256\" height=\"256\" fill=\"url(#sky)\"/><g transform=\"translate(25.6 25.6) scale(0.8)\">" maskable "${icon}")
string(REPLACE "</svg>" "</g></svg>" maskable "${maskable}")
# The SVG's rounded card gives way to the full square behind it.
string(REGEX REPLACE "<rect x=\"8\" y=\"8\"[^>]*/>" "" maskable "${maskable}")
file(WRITE ${OUT_DIR}/icon-maskable.svg "${maskable}")
foreach(icon_out "icon.svg;192;icon-192.png" "icon.svg;512;icon-512.png"
                 "${OUT_DIR}/icon-maskable.svg;512;icon-maskable-512.png"
                 "${OUT_DIR}/icon-maskable.svg;180;apple-touch-icon.png")
  list(GET icon_out 0 svg)
  list(GET icon_out 1 size)
  list(GET icon_out 2 png)
  if(svg STREQUAL "icon.svg")
    set(svg ${PAGE_DIR}/icon.svg)
  endif()
  execute_process(COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${SITE}/${png} ${svg} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "rsvg-convert could not draw ${png}")
  endif()
endforeach()

find_program(GZIP gzip REQUIRED)
find_program(BROTLI brotli)
foreach(name index.html kurvo.js kurvo.wasm kurvo.data manifest.webmanifest sw.js icon.svg ${fallback_fonts})
  execute_process(COMMAND ${GZIP} -9 -n -k -f ${SITE}/${name} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${name}")
  endif()
  if(BROTLI)
    execute_process(COMMAND ${BROTLI} -q 11 -f -k ${SITE}/${name} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "brotli could not compress ${name}")
    endif()
  endif()
endforeach()
