#pragma once
// Small OpenGL utilities shared by the renderer: ARB assembly program loading,
// GL error and state reports, texture parameters, power-of-two sizes and a
// viewport-filling quad. Everything except nlpo2 needs a current GL context.

// Takes one error from the GL error queue and returns it (0 when none). When
// there is one, prints "GLERROR (label) : code " and the error's name on the
// same line; a code without a name gets no name and no line end.
int printErr(const char* label);

// Load an ARB fragment/vertex program from a file (at most 65535 bytes) into a
// new program name, left bound to its target. A missing file ends the program
// with status 666. A fragment program the driver rejects is reported with its
// statistics and ends the program with status 1; a rejected vertex program is
// only reported. file and line label the failure report.
void initFP(const char* path, unsigned* program, const char* file, int line);
void initVP(const char* path, unsigned* program, const char* file, int line);
// As initFP, from a zero-terminated string; returns what printProgramStats does.
// Only tests call it.
int initFPstr(const char* text, unsigned* program, const char* file, int line);

// Reports a failed fragment program load (the pending GL error, the error
// position and the driver's message) and prints the resource statistics of
// the bound fragment program when a load failed or always is nonzero. After a
// failure the program ends with status 1; otherwise returns the number of
// characters of the last line printed (0 when nothing was printed).
int printProgramStats(const char* file, int line, int always);

// Prints texture bindings and a few enable flags, the viewport and the current
// colour, normal and texture coordinates. A debugging aid: only tests call it.
void glGetState();

// Wrap S, wrap T, magnification and minification filter of GL_TEXTURE_2D.
// Only tests call it; the image upload sets its own.
void texParams(unsigned wrapS, unsigned wrapT, unsigned magFilter, unsigned minFilter);

// nlpo2, "next larger power of two": the smallest power of two strictly
// above n, so an exact power goes one step up (nlpo2(64) == 128, nlpo2(100) ==
// 128, nlpo2(0) == 1); wraps to 0 for n >= 2^31. The font atlas sizes its
// texture with it. Textures are scaled to the smallest power of two not below
// each side instead (powerOfTwoAtLeast in image/texture_upload.cpp).
unsigned nlpo2(unsigned n);

// The corners of an axis-aligned quad in the plane z = 0, counter-clockwise
// from (x0, y0), with texture coordinates from (u0, v0) at that corner to
// (u1, v1) at the opposite one on the first `units` texture units. Goes
// between glBegin(GL_QUADS) and glEnd, so that many quads share one batch.
void quadCorners(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, int units = 1);

// The same quad as a primitive of its own.
void texturedQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, int units = 1);

// One quad over the unit square with texture coordinates 0..1 on the first
// `units` texture units.
void screenFillingQuad(int units);

// While it lives, the viewport shows the unit square: the projection is an
// orthographic 0..1 on both axes and the modelview the identity, so that
// screenFillingQuad covers the viewport. Both matrices are restored after.
class ViewportAsUnitSquare {
public:
    ViewportAsUnitSquare();
    ~ViewportAsUnitSquare();
    ViewportAsUnitSquare(const ViewportAsUnitSquare&) = delete;
    ViewportAsUnitSquare& operator=(const ViewportAsUnitSquare&) = delete;
};
