// The web build links a small MD5 library (libmd) instead of a whole crypto library; this gives
// the one digest call the stored-progress check makes, EVP_Digest with MD5, on top of it.
#pragma once
#include <md5.h>

#include <cstddef>

#define EVP_MAX_MD_SIZE 64

struct EVP_MD;
struct ENGINE;

inline const EVP_MD* EVP_md5() {
    static const int tag = 0;
    return reinterpret_cast<const EVP_MD*>(&tag);
}

// Only MD5 is offered: any other digest fails, as an unavailable one does.
inline int EVP_Digest(const void* data, size_t count, unsigned char* md, unsigned int* size,
                      const EVP_MD* type, ENGINE*) {
    if (type != EVP_md5()) return 0;
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, static_cast<const unsigned char*>(data), count);
    MD5Final(md, &context);
    if (size) *size = MD5_DIGEST_LENGTH;
    return 1;
}
