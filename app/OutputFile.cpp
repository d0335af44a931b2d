/*
 * Wraps a C stream and keeps the first failure: Fail ignores later ones, Write does nothing once
 * one is recorded, and Close returns false because of it.
 */
#include "app/OutputFile.h"

#include <cerrno>
#include <cstring>

#include "engine/core/FileCheck.h"

namespace kurvo {

OutputFile::~OutputFile() {
    if (out) std::fclose(out);
}

bool OutputFile::Open(const std::string& p, std::string w, std::string& message) {
    path = p;
    what = std::move(w);
    std::string why;
    out = eng::OpenFile(path, "wb", eng::FileUse::Output, why);
    if (!out) {
        failed = true;
        error = "cannot write the " + what + " file " + path + ": " + why;
        message = error;
        return false;
    }
    return true;
}

void OutputFile::Fail(int code) {
    if (failed) return;
    failed = true;
    error = "cannot write the " + what + " file " + path + ": " + std::strerror(code);
}

void OutputFile::Write(std::string_view text) {
    if (!out || failed) return;
    // A short fwrite may leave errno unset, so it is cleared first and EIO stands in when it stays
    // 0.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) Fail(errno ? errno : EIO);
}

bool OutputFile::Close() {
    if (!out) return !failed;
    errno = 0;
    // Flushed before closing, so that a failure to write buffered text is caught while the stream
    // is still open.
    if (std::fflush(out) != 0 || std::ferror(out)) Fail(errno ? errno : EIO);
    errno = 0;
    if (std::fclose(out) != 0) Fail(errno ? errno : EIO);
    out = nullptr;
    return !failed;
}

}  // namespace kurvo
