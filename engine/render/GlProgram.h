#pragma once
// Engine-private: included only by the OpenGL backend's .cpp files.
#include <epoxy/gl.h>

#include <string>
#include <utility>

namespace eng {

// A linked shader program. Sources are written without a #version line; the right one for the
// current context (desktop 3.3 core or ES 3.0) is put in front.
class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(GlProgram&& o) noexcept : id(std::exchange(o.id, 0)) {}
    GlProgram& operator=(GlProgram&& o) noexcept;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // On failure returns false and names the stage and the compiler's log in `error`.
    bool Build(const char* name, const char* vertexSource, const char* fragmentSource, std::string& error);
    GLint Uniform(const char* uniformName) const { return glGetUniformLocation(id, uniformName); }
    // Lets go of the program without deleting it: it went with a lost context.
    void Forget() { id = 0; }
    void Use() const { glUseProgram(id); }
    GLuint Id() const { return id; }

private:
    GLuint id = 0;
};

// RAII names for buffers, vertex arrays and textures. Renew gives a fresh, empty name for a
// rebuild of the graphics: the old one is deleted, or only let go when it went with a lost context.
struct GlBuffer {
    GLuint id = 0;
    GlBuffer() { glGenBuffers(1, &id); }
    ~GlBuffer() { glDeleteBuffers(1, &id); }
    void Renew(bool contextLost) {
        if (!contextLost) glDeleteBuffers(1, &id);
        glGenBuffers(1, &id);
    }
    GlBuffer(const GlBuffer&) = delete;
    GlBuffer& operator=(const GlBuffer&) = delete;
};

struct GlVertexArray {
    GLuint id = 0;
    GlVertexArray() { glGenVertexArrays(1, &id); }
    ~GlVertexArray() { glDeleteVertexArrays(1, &id); }
    void Renew(bool contextLost) {
        if (!contextLost) glDeleteVertexArrays(1, &id);
        glGenVertexArrays(1, &id);
    }
    GlVertexArray(const GlVertexArray&) = delete;
    GlVertexArray& operator=(const GlVertexArray&) = delete;
};

struct GlTexture {
    GLuint id = 0;
    GlTexture() { glGenTextures(1, &id); }
    ~GlTexture() { glDeleteTextures(1, &id); }
    void Renew(bool contextLost) {
        if (!contextLost) glDeleteTextures(1, &id);
        glGenTextures(1, &id);
    }
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;
};

// Uploads `bytes` into `buffer`, growing its storage only when it is too small.
void StreamBuffer(GLenum target, GLuint buffer, const void* bytes, size_t size, size_t& capacity);

}  // namespace eng
