/*
 * Compiles and links GLSL pairs into a program the object owns, and streams bytes into growable
 * buffers. Build sends both stages through Compile and replaces the held program only once linking
 * succeeds, so a failed rebuild leaves the old one usable. The GL calls need a current context,
 * the destructor's included.
 */
#include "engine/render/GlProgram.h"

#include <vector>

namespace eng {

namespace {

const char* Prelude() {
    return epoxy_is_desktop_gl() ? "#version 330 core\n"
                                 : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

GLuint Compile(GLenum stage, const char* source, std::string& log) {
    const GLuint shader = glCreateShader(stage);
    // GLSL wants the version directive before any other code, so the prelude is the first string.
    const char* parts[] = {Prelude(), source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed byte, so an empty log still reads as an empty string.
        std::vector<char> text(static_cast<size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(shader, len, nullptr, text.data());
        log = text.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlProgram::~GlProgram() {
    if (id) glDeleteProgram(id);
}

GlProgram& GlProgram::operator=(GlProgram&& o) noexcept {
    if (this != &o) {
        if (id) glDeleteProgram(id);
        // Leaves 0 behind, so the moved-from object deletes nothing.
        id = std::exchange(o.id, 0);
    }
    return *this;
}

bool GlProgram::Build(const char* name, const char* vertexSource, const char* fragmentSource,
                      std::string& error) {
    std::string log;
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, log);
    if (!vs) {
        error = std::string(name) + " vertex shader: " + log;
        return false;
    }
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fs) {
        glDeleteShader(vs);
        error = std::string(name) + " fragment shader: " + log;
        return false;
    }
    const GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // Still attached, the shaders are only flagged here; GL frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> text(static_cast<size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(prog, len, nullptr, text.data());
        error = std::string(name) + " link: " + text.data();
        glDeleteProgram(prog);
        return false;
    }
    if (id) glDeleteProgram(id);
    id = prog;
    return true;
}

void StreamBuffer(GLenum target, GLuint buffer, const void* bytes, size_t size, size_t& capacity) {
    glBindBuffer(target, buffer);
    if (size > capacity) {
        // Growing by half spares reallocation on small increases: 1000 bytes against a capacity of
        // 800 allocates 1500. Earlier contents are dropped, and capacity must always travel with
        // the same buffer.
        capacity = size * 3 / 2;
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (size > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(size), bytes);
}

}  // namespace eng
