/*
 * Wraps OpenGL's fixed-function calls and ARB assembly programs: it loads programs, reports
 * errors, prints state and draws textured quads. A load hands the text to the driver and then
 * learns from the GL error flag whether it was accepted. A refused fragment program ends the
 * process, while a vertex program's error is only printed. The GL calls need a current context,
 * and a loaded program stays bound to its target.
 */
#include "gl/glhelpers.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// POSIX hands a parent process only the low eight bits of an exit status, so a shell sees 666 as
// 154.
constexpr int MISSING_PROGRAM_FILE_STATUS = 666;
constexpr int REJECTED_PROGRAM_STATUS = 1;
constexpr std::size_t MAX_PROGRAM_BYTES = 65535;

struct NamedError {
    GLenum code;
    const char* text;
};

// A code that is not listed is still reported by printErr, by its number alone.
const NamedError errorNames[] = {
    {GL_INVALID_ENUM, "invalid enum"},
    {GL_INVALID_VALUE, "invalid value"},
    {GL_INVALID_OPERATION, "invalid operation"},
    {GL_STACK_OVERFLOW, "stack overflow"},
    {GL_STACK_UNDERFLOW, "stack underflow"},
    {GL_OUT_OF_MEMORY, "out of mem"},
    {GL_TABLE_TOO_LARGE, "table too large"},
};

// The format takes the used count first and the limit second.
struct ProgramStat {
    const char* format;
    GLenum used;
    GLenum limit;
};

const ProgramStat programStats[] = {
    {"Instructions %d/%d\n", GL_PROGRAM_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_INSTRUCTIONS_ARB},
    {"Native Instructions %d/%d\n", GL_PROGRAM_NATIVE_INSTRUCTIONS_ARB,
     GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB},
    {"Program Temporaries %d/%d\n", GL_PROGRAM_TEMPORARIES_ARB, GL_MAX_PROGRAM_TEMPORARIES_ARB},
    {"Tex instructions %d/%d\n", GL_PROGRAM_TEX_INSTRUCTIONS_ARB,
     GL_MAX_PROGRAM_TEX_INSTRUCTIONS_ARB},
    {"ALU instructions %d/%d\n", GL_PROGRAM_ALU_INSTRUCTIONS_ARB,
     GL_MAX_PROGRAM_ALU_INSTRUCTIONS_ARB},
    {"Tex indirections %d/%d\n", GL_PROGRAM_TEX_INDIRECTIONS_ARB,
     GL_MAX_PROGRAM_TEX_INDIRECTIONS_ARB},
    {"Native Tex instructions %d/%d\n", GL_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB,
     GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB},
    {"Native ALU instructions %d/%d\n", GL_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB,
     GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB},
    {"Native Tex indirections %d/%d\n", GL_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB,
     GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB},
};

// Reads at most MAX_PROGRAM_BYTES of the file, zero-terminated; the size read
// goes to *count.
std::vector<char> readProgramText(FILE* f, std::size_t* count) {
    // The extra byte leaves room for the terminator at index 65535 when the read fills the whole
    // limit.
    std::vector<char> text(MAX_PROGRAM_BYTES + 1, '\0');
    *count = std::fread(text.data(), 1, MAX_PROGRAM_BYTES, f);
    text[*count] = '\0';
    return text;
}

// Returns no verdict: a program that does not assemble raises a GL error, which the caller has to
// collect. The program stays bound, and printProgramStats relies on that, as it asks about the
// bound one.
void loadProgram(GLenum target, unsigned* program, const char* text, std::size_t length) {
    glGenProgramsARB(1, program);
    glBindProgramARB(target, *program);
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(length), text);
}

const char* programErrorString() {
    const GLubyte* s = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    // glGetString may return null, which must not reach a %s.
    return s ? reinterpret_cast<const char*>(s) : "";
}

}  // namespace

// Takes one pending error off GL and returns its code, or 0 when there is none. The error may stem
// from any earlier GL call, so the label tells where it was noticed, not always where it arose.
int printErr(const char* label) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) return 0;
    std::printf("GLERROR (%s) : %d ", label ? label : "(null)", int(e));
    for (const NamedError& n : errorNames) {
        if (n.code == e) std::printf("%s\n", n.text);
    }
    return int(e);
}

// file and line name the caller's place in the error report. An error still pending from before
// the call counts against this program and ends the process, so collect errors first.
void initFP(const char* path, unsigned* program, const char* file, int line) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::printf("error loading pixel shader %s\n", path);
        std::exit(MISSING_PROGRAM_FILE_STATUS);
    }
    std::size_t count = 0;
    const std::vector<char> text = readProgramText(f, &count);
    std::fclose(f);
    // An embedded zero byte ends the program text.
    loadProgram(GL_FRAGMENT_PROGRAM_ARB, program, text.data(), std::strlen(text.data()));
    // With always at 0 the statistics are printed only for a program that failed.
    printProgramStats(file, line, 0);
}

void initVP(const char* path, unsigned* program, const char*, int) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::printf("error loading vertex shader\n");
        std::exit(MISSING_PROGRAM_FILE_STATUS);
    }
    std::size_t count = 0;
    const std::vector<char> text = readProgramText(f, &count);
    std::fclose(f);
    // The length is the number of bytes read, so unlike in initFP a zero byte does not end the
    // text.
    loadProgram(GL_VERTEX_PROGRAM_ARB, program, text.data(), count);
    // A compile error shows up with the driver's message in place of the label.
    printErr(programErrorString());
    // The call above has already taken the first error, so this line prints only when another is
    // pending.
    printErr("Vertex Program:");
}

// text must end in a zero byte. A return means that the program was accepted, and the value is
// then 0, since an error exits inside printProgramStats.
int initFPstr(const char* text, unsigned* program, const char* file, int line) {
    loadProgram(GL_FRAGMENT_PROGRAM_ARB, program, text, std::strlen(text));
    return printProgramStats(file, line, 0);
}

// Checks for an error and prints the resource use of the bound fragment program. Without an error
// it returns at once unless always is set; with one it prints everything it can and then exits.
int printProgramStats(const char* file, int line, int always) {
    const int e = printErr("fragment program");
    if (e != 0) {
        std::fprintf(stderr, "FILE:%s,line:%d\n", file ? file : "(null)", line);
        GLint position = 0;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
        std::printf("error at %d %s", int(position), programErrorString());
    }
    if (e == 0 && !always) return 0;

    int printed = 0;
    for (const ProgramStat& s : programStats) {
        GLint limit = 0, used = 0;
        glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, s.limit, &limit);
        glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, s.used, &used);
        // Overwritten on each pass, so the function returns the length of the last line: "Native
        // Tex indirections 3/8" and its newline give 28.
        printed = std::printf(s.format, int(used), int(limit));
    }
    if (e != 0) {
        // A program the driver cannot run is a failed start, not a success.
        std::fflush(stdout);
        std::exit(REJECTED_PROGRAM_STATUS);
    }
    return printed;
}

// Prints a snapshot of the GL state for debugging and leaves that state as it was.
void glGetState() {
    GLint activeUnit = 0, maxUnits = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &activeUnit);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &maxUnits);
    std::vector<GLint> enabled, bound;
    for (int i = 0; i < maxUnits; ++i) {
        // The 2D texture switch and binding belong to the active unit, so each unit is selected in
        // turn to read its own.
        glActiveTextureARB(GL_TEXTURE0_ARB + i);
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        enabled.push_back(glIsEnabled(GL_TEXTURE_2D) ? 1 : 0);
        bound.push_back(name);
    }
    // Put back before the remaining queries: the current texture coordinates read below are those
    // of the active unit, and later drawing expects the unit it had chosen.
    glActiveTextureARB(GLenum(activeUnit));

    const int blend = glIsEnabled(GL_BLEND), lighting = glIsEnabled(GL_LIGHTING);
    const int depth = glIsEnabled(GL_DEPTH_TEST), alpha = glIsEnabled(GL_ALPHA_TEST);
    GLboolean mask[4] = {0, 0, 0, 0};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    const int fp = glIsEnabled(GL_FRAGMENT_PROGRAM_ARB), vp = glIsEnabled(GL_VERTEX_PROGRAM_ARB);
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, view);
    GLfloat col[4] = {0, 0, 0, 0}, norm[4] = {0, 0, 0, 0}, tc[4] = {0, 0, 0, 0};
    glGetFloatv(GL_CURRENT_COLOR, col);
    glGetFloatv(GL_CURRENT_NORMAL, norm);  // three values; the fourth stays 0
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tc);

    std::printf("GL_TEXTURE_2D ");
    for (int i = 0; i < maxUnits; ++i) std::printf("%d,%d ", int(enabled[i]), int(bound[i]));
    std::printf("\n");
    std::printf("GL_ACTIVE_TEXTURE_ARB %d \n", int(activeUnit - GL_TEXTURE0_ARB));
    std::printf("GL_BLEND %d \n", blend);
    std::printf("GL_LIGHTING %d \n", lighting);
    std::printf("GL_ALPHA_TEST %d \n", alpha);
    std::printf("GL_DEPTH_TEST %d \n", depth);
    std::printf("ColorMask %d %d %d %d\n", mask[0], mask[1], mask[2], mask[3]);
    std::printf("GL_FRAGMENT_PROGRAM_ARB %d \n", fp);
    std::printf("GL_VERTEX_PROGRAM_ARB %d \n", vp);
    std::printf("View %d %d %d %d\n", view[0], view[1], view[2], view[3]);
    std::printf("col %f %f %f %f\n", col[0], col[1], col[2], col[3]);
    std::printf("norm %f %f %f %f\n", norm[0], norm[1], norm[2], norm[3]);
    std::printf("tc %f %f %f %f\n", tc[0], tc[1], tc[2], tc[3]);
}

// Applies to the texture now bound to GL_TEXTURE_2D on the active unit, so bind it first.
void texParams(unsigned wrapS, unsigned wrapT, unsigned magFilter, unsigned minFilter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(wrapT));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
}

// Gives the power of two strictly above n. The shifts copy the highest set bit into every lower
// one and the sum carries past it: 5 becomes 7 and returns 8, while 8 becomes 15 and returns 16.
// Zero gives 1; with the top bit of a 32-bit value set, the sum wraps to 0.
unsigned nlpo2(unsigned n) {
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

// Belongs between glBegin(GL_QUADS) and glEnd, so several quads can share one pair. The corners
// run counterclockwise when x0 < x1 and y0 < y1; swapping one pair turns the face round.
void quadCorners(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, int units) {
    const float corners[4][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    for (const auto& c : corners) {
        // Coordinates come before the vertex, because glVertex2f takes whatever is current when it
        // is called.
        for (int i = 0; i < units; ++i) glMultiTexCoord2f(GLenum(GL_TEXTURE0 + i), c[2], c[3]);
        glVertex2f(c[0], c[1]);
    }
}

void texturedQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, int units) {
    glBegin(GL_QUADS);
    quadCorners(x0, y0, x1, y1, u0, v0, u1, v1, units);
    glEnd();
}

// Fills the viewport only while the matrices map the unit square onto it, as they do during the
// life of a ViewportAsUnitSquare.
void screenFillingQuad(int units) { texturedQuad(0, 0, 1, 1, 0, 0, 1, 1, units); }

// Saves both matrices on their stacks for the destructor to restore, so pushes made during the
// object's life must be popped before it ends.
ViewportAsUnitSquare::ViewportAsUnitSquare() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

ViewportAsUnitSquare::~ViewportAsUnitSquare() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Modelview comes last, which leaves it as the matrix mode whatever the mode was before the
    // object was made.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
