// Compiles and links GLSL 330 programs for the renderer. A program that fails logs its compiler
// output once and reads as invalid, so drawing with it is skipped. Main thread (GL context).
#pragma once

#include <string_view>

namespace kovra {

class GlProgram {
public:
    GlProgram() = default;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    ~GlProgram();
    // False, with an error line naming `label`, when compiling or linking fails.
    bool Build(std::string_view label, const char* vertexSource, const char* fragmentSource);
    bool Valid() const { return program_ != 0; }
    unsigned Id() const { return program_; }
    int Uniform(const char* name) const;  // looked up at start-up only; -1 when absent
    void Use() const;
    void Release();

private:
    unsigned program_ = 0;
};

}  // namespace kovra
