// The settings store of the web build: one snapshot (SnapshotStore) in the browser's local
// storage, written in one step after every committed write, so progress survives a reload and
// a browser restart. An entry it cannot read is left out alone; a snapshot it cannot read at
// all is kept aside under its own key, with one notice on the page; a storage the browser
// refuses (private mode, full) leaves the session in memory and says so once on the page.
#pragma once
#include <memory>

#include "engine/prefs/SnapshotStore.h"

namespace eng {

class WebStorage {
public:
    static constexpr const char* KEY = "kurvo.settings";

    static std::unique_ptr<SnapshotStore> Open();
};

}  // namespace eng
