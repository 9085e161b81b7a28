// A linked OpenGL shader program and its uniform locations, looked up by name once. Shared by the
// scene renderer and the interface drawer. Internal to src/platform.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <string>
#include <unordered_map>

namespace ct {

class GLProgram {
public:
    // Compiles and links; on failure `error` holds which stage failed and the driver's log, and
    // the program is left empty. Attribute locations come from the sources' layout qualifiers.
    bool Build(const std::string& vs, const std::string& fs, std::string& error);
    void Use() const { glUseProgram(id_); }
    GLint Loc(const char* name);
    GLuint id() const { return id_; }
    bool ready() const { return id_ != 0; }
    // Deletes the program (in the current context).
    void Release();
    // Forgets the program without deleting it: its context is gone and took it along.
    void Forget();

private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> locs_;
};

}  // namespace ct
