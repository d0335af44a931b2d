# Copies the page (web/page) beside the built game. The service worker's cache is named after a
# digest of the game's files, so a new build replaces the cached copy on the next visit.
file(SHA256 ${OUT_DIR}/kurvo.wasm WASM_HASH)
file(SHA256 ${OUT_DIR}/kurvo.data DATA_HASH)
file(SHA256 ${OUT_DIR}/kurvo.js JS_HASH)
string(SHA256 BUILD_ID "${WASM_HASH}${DATA_HASH}${JS_HASH}")
string(SUBSTRING ${BUILD_ID} 0 16 BUILD_ID)
file(GLOB page_files ${PAGE_DIR}/*)
foreach(f ${page_files})
  get_filename_component(name ${f} NAME)
  configure_file(${f} ${OUT_DIR}/${name} @ONLY)
endforeach()
