// The web build links a small MD5 library (libmd) instead of a whole crypto library; this gives
// the one digest call the stored-progress check makes, MD5 of a buffer, on top of it.
#pragma once
#include <md5.h>

#include <cstddef>

inline unsigned char* MD5(const unsigned char* data, size_t count, unsigned char* md) {
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, data, count);
    MD5Final(md, &context);
    return md;
}
