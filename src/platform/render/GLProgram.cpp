/*
 * Builds a GL program from vertex and fragment source and caches its uniform locations by name.
 * Build compiles both stages, links them and stores the id only on success, so a non-zero id means
 * a linked program. Everything except Forget needs the owning context current.
 */
#include "GLProgram.h"

#include <vector>

namespace ct {

namespace {

std::string ShaderLog(GLuint s) {
    GLint n = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
    // The length includes the terminating null and is 0 without a log, so one zeroed byte is the
    // minimum.
    std::vector<char> log(static_cast<size_t>(n > 1 ? n : 1), '\0');
    glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.data();
}

std::string ProgramLog(GLuint p) {
    GLint n = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &n);
    std::vector<char> log(static_cast<size_t>(n > 1 ? n : 1), '\0');
    glGetProgramInfoLog(p, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.data();
}

GLuint Compile(GLenum kind, const std::string& src, std::string& error) {
    GLuint s = glCreateShader(kind);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + ShaderLog(s);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

bool GLProgram::Build(const std::string& vs, const std::string& fs, std::string& error) {
    // Released first, so a failed rebuild leaves no earlier program behind.
    Release();
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return false;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return false;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, v);
    glAttachShader(id, f);
    glLinkProgram(id);
    // Still attached, the shaders are only marked here and go when the program is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "link: " + ProgramLog(id);
        glDeleteProgram(id);
        return false;
    }
    id_ = id;
    return true;
}

GLint GLProgram::Loc(const char* name) {
    auto it = locs_.find(name);
    if (it != locs_.end()) return it->second;
    GLint l = glGetUniformLocation(id_, name);
    // A missing uniform's -1 is cached too; glUniform calls ignore that location.
    locs_.emplace(name, l);
    return l;
}

void GLProgram::Release() {
    if (id_) glDeleteProgram(id_);
    Forget();
}

void GLProgram::Forget() {
    id_ = 0;
    // Locations belong to one linked program and may differ in the next.
    locs_.clear();
}

}  // namespace ct
