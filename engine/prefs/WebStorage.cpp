/*
 * Loads the saved settings from the browser's local storage and hands back a store that writes its
 * snapshots there again. Open reads the text under KEY, builds the SnapshotStore around it with a
 * write callback, then reacts to what loading found: refused storage, entries left out or an
 * unreadable snapshot. Two small JavaScript functions make the browser calls and turn exceptions
 * into a null or a 0 that the C++ side can test.
 */
#include "engine/prefs/WebStorage.h"

#include <emscripten.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/UtcTime.h"
#include "engine/core/WebPage.h"

namespace eng {

namespace {

// The stored text of `key` (malloc'd, for the caller to free), "" when there is none, or null
// when the browser refuses its storage.
EM_JS(char*, kurvo_storage_read, (const char* key), {
    try {
        var text = window.localStorage.getItem(UTF8ToString(key));
        if (text == null) text = "";
        // Counts UTF-8 bytes, not characters, plus one for the terminator: "é" needs 2 + 1 = 3.
        var size = lengthBytesUTF8(text) + 1;
        var out = _malloc(size);
        stringToUTF8(text, out, size);
        return out;
    } catch (e) {
        console.warn("[prefs] local storage refused: " + e);
        return 0;
    }
});

// 1 when stored, 0 when the browser refused (quota, storage switched off).
EM_JS(int, kurvo_storage_write, (const char* key, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return 1;
    } catch (e) {
        console.warn("[prefs] local storage refused a write: " + e);
        return 0;
    }
});

constexpr const char* REFUSED_NOTICE =
    "This browser keeps no saved progress here: this session's progress lasts until the page closes.";

constexpr const char* UNREADABLE_NOTICE =
    "The saved progress could not be read, so the game starts afresh; the old copy is kept in this "
    "browser.";

}  // namespace

std::unique_ptr<SnapshotStore> WebStorage::Open() {
    char* raw = kurvo_storage_read(KEY);
    const bool available = raw != nullptr;
    std::string stored = raw ? raw : "";
    std::free(raw);
    // The callback outlives Open, so `available` is captured by value; when reading was refused,
    // it fails at once without asking the browser again.
    auto store = std::make_unique<SnapshotStore>(stored, [available](const std::string& snapshot) {
        return available && kurvo_storage_write(KEY, snapshot.c_str()) == 1;
    });
    store->OnRefused([] {
        Log::Engine("prefs", "settings could not be stored; keeping them in memory for this session");
        ShowPageNotice(REFUSED_NOTICE);
    });
    if (!available) {
        Log::Engine("prefs", "local storage unavailable; settings live in memory for this session");
        ShowPageNotice(REFUSED_NOTICE);
        // Said once: the refused writes that follow add nothing to it.
        store->OnRefused({});
    }
    for (const std::string& why : store->Dropped()) Log::Engine("prefs", "stored entry left out: " + why);
    if (!store->Damage().empty()) {
        // Copied aside before the store is handed out, since its next committed write replaces the
        // text under KEY. The UTC time gives copies made in different seconds their own keys.
        const std::string aside = std::string(KEY) + ".damaged-" + UtcNow("%Y%m%dT%H%M%SZ");
        const bool kept = kurvo_storage_write(aside.c_str(), stored.c_str()) == 1;
        Log::Engine("prefs",
                    "settings unreadable (" + store->Damage() + "), starting on defaults; " +
                        (kept ? "kept aside as " + aside : std::string("could not keep them aside")));
        ShowPageNotice(UNREADABLE_NOTICE);
    }
    return store;
}

}  // namespace eng
