// The web build draws with WebGL 2, whose entry points are linked directly: the OpenGL ES 3.0
// header stands where the desktop build resolves the same calls through its loader.
#pragma once
#include <GLES3/gl3.h>

// WebGL 2 is OpenGL ES 3.0: never the desktop dialect.
inline bool epoxy_is_desktop_gl() {
    return false;
}
