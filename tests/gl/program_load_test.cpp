/*
 * Loads ARB vertex and fragment programs and checks what is printed, what stays bound and how a
 * failure ends. A rejected vertex program is reported and the caller goes on, whereas a rejected
 * fragment program, or a file that is not there, ends the process. Those endings run as death
 * tests in a child process, with mergeOutput joining its two streams where the order of the text
 * matters. Sources that must be broken or very long are written to the scratch folder first and
 * then loaded by path.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "gl/glhelpers.h"
#include "tests/support/gl_context.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string programDir = CHESS_PROGRAM_DIR;

// The stream is a temporary, so the file is flushed and closed before the path is returned. Binary
// mode keeps the byte counts exact, which the length test relies on.
std::string writeText(const std::string& name, const std::string& text) {
    const std::string path = scratchDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

constexpr const char* SMALL_FP = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";
// The name nothing is not declared, so the fragment program is rejected; the vertex program below
// it gives DP4 one operand where it takes two.
constexpr const char* BAD_FP = "!!ARBfp1.0\nMOV result.color, nothing;\nEND\n";
constexpr const char* BAD_VP = "!!ARBvp1.0\nDP4 result.position.x, 3;\nEND\n";

class ProgramLoad : public GlTest {
protected:
    // Death tests re-run the test binary, so the child has its own context.
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        GlTest::SetUp();
    }
};

// The query is about the program bound to the target, so it works after a load because the loaders
// leave their program bound. A failed query leaves v at -1, which no check here expects.
GLint programInfo(GLenum target, GLenum what) {
    GLint v = -1;
    glGetProgramivARB(target, what, &v);
    return v;
}

TEST_F(ProgramLoad, GamePhongProgramsLoadCleanly) {
    unsigned vp = 0, fp = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    initVP((programDir + "/phong.vp").c_str(), &vp, nullptr, 0);
    initFP((programDir + "/phong.fp").c_str(), &fp, nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_NE(vp, 0u);
    EXPECT_NE(fp, 0u);
    EXPECT_EQ(programInfo(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB), GLint(vp));
    EXPECT_EQ(programInfo(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB), GLint(fp));
    // Loading without an error is not enough: a program over the native limits may still be
    // accepted and then run slowly, in software.
    EXPECT_EQ(programInfo(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB), 1);
    EXPECT_EQ(programInfo(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB), 1);
    glDeleteProgramsARB(1, &vp);
    glDeleteProgramsARB(1, &fp);
}

TEST_F(ProgramLoad, StatisticsOnRequest) {
    unsigned fp = 0;
    EXPECT_EQ(initFPstr(SMALL_FP, &fp, nullptr, 0), 0);
    testing::internal::CaptureStdout();
    const int last = printProgramStats(nullptr, 0, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    const char* names[] = {"Instructions", "Native Instructions", "Program Temporaries",
                           "Tex instructions", "ALU instructions", "Tex indirections",
                           "Native Tex instructions", "Native ALU instructions",
                           "Native Tex indirections"};
    // The output is walked line by line, with at pointing to the start of the next line. A line is
    // a name and a used/limit pair, and the names must come in this order.
    std::size_t at = 0;
    std::string lastLine;
    for (const char* name : names) {
        const std::size_t end = out.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        lastLine = out.substr(at, end + 1 - at);
        int used = -1, limit = -1;
        EXPECT_EQ(std::sscanf(lastLine.c_str() + std::strlen(name), " %d/%d", &used, &limit), 2);
        EXPECT_EQ(lastLine.rfind(std::string(name) + " ", 0), 0u) << lastLine;
        EXPECT_GE(used, 0);
        EXPECT_GT(limit, 0);
        at = end + 1;
    }
    // Nothing may follow the ninth line. The return value is the length of that last line, newline
    // included, and not of the whole output.
    EXPECT_EQ(at, out.size());
    EXPECT_EQ(last, int(lastLine.size()));
    glDeleteProgramsARB(1, &fp);
}

TEST_F(ProgramLoad, RejectedVertexProgramIsOnlyReported) {
    unsigned vp = 0;
    const std::string path = writeText("bad.vp", BAD_VP);
    testing::internal::CaptureStdout();
    initVP(path.c_str(), &vp, nullptr, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // The driver's message stands in the label's place.
    EXPECT_EQ(out.rfind("GLERROR (", 0), 0u) << out;
    const std::string tail = ") : 1282 invalid operation\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    // Being longer than the fixed start and end together proves that the driver's message between
    // them is not empty.
    EXPECT_GT(out.size(), std::string("GLERROR (").size() + tail.size());
    // The rejected program keeps its name and stays bound, so the caller still has something to
    // delete.
    EXPECT_NE(vp, 0u);
    EXPECT_EQ(programInfo(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB), GLint(vp));
    glDeleteProgramsARB(1, &vp);
}

// Sends standard output to standard error, unbuffered, so that the death
// test's pattern sees both in the order they were written.
void mergeOutput() {
    // Without this, standard output would wait in its buffer and come out after the text written
    // to standard error. Death tests match standard error alone, so descriptor 1 is then pointed
    // at it. The change stays in the child.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    dup2(2, 1);
}

TEST_F(ProgramLoad, RejectedFragmentProgramEndsTheProgramWithFailure) {
    const std::string path = writeText("bad.fp", BAD_FP);
    unsigned fp = 0;
    EXPECT_EXIT(
        {
            mergeOutput();
            initFP(path.c_str(), &fp, "bad.cpp", 7);
        },
        testing::ExitedWithCode(1),
        "^GLERROR \\(fragment program\\) : 1282 invalid operation\nFILE:bad.cpp,line:7\n"
        "error at [0-9]+ [^\n]*.*Instructions [0-9]+/[0-9]+\n.*Native Tex indirections [0-9]+/[0-9]+\n");
    EXPECT_EXIT(
        {
            mergeOutput();
            initFPstr(BAD_FP, &fp, nullptr, 0);
        },
        testing::ExitedWithCode(1), "FILE:\\(null\\),line:0\n");
}

TEST_F(ProgramLoad, MissingFilesEndTheProgramWith666) {
    unsigned p = 0;
    // A parent sees just the low 8 bits of an exit status: 666 - 2 * 256 = 154.
    const int status = 666 & 0xff;  // what the parent sees of exit(666)
    EXPECT_EXIT(
        {
            mergeOutput();
            initFP("/nonexistent/phong.fp", &p, nullptr, 0);
        },
        testing::ExitedWithCode(status), "^error loading pixel shader /nonexistent/phong.fp\n");
    EXPECT_EXIT(
        {
            mergeOutput();
            initVP("/nonexistent/phong.vp", &p, nullptr, 0);
        },
        testing::ExitedWithCode(status), "^error loading vertex shader\n");
}

// A valid program whose END falls just inside the first 65535 bytes, followed
// by a comment that would run on past it: read whole, the program would miss
// its END.
std::string programAround65535(bool endInside) {
    std::string head = "!!ARBfp1.0\nMOV result.color, fragment.color;\n";
    std::string text = head + "#";
    // With END inside, it starts at byte 65531 and its four bytes, newline included, are the last
    // ones read. Otherwise it starts at 69996, so reading stops in the middle of the comment.
    const std::size_t endAt = endInside ? 65535 - 4 : 70000 - 4;
    // The filler leaves room for the newline that ends the comment, so that END starts exactly at
    // endAt.
    text += std::string(endAt - text.size() - 1, 'c') + "\n";
    text += "END\n";
    // The padding of 4465 bytes makes this file 70000 bytes long like the other, so the two differ
    // in where END stands and not in size.
    if (endInside) text += std::string(70000 - text.size(), 'x');
    return text;
}

TEST_F(ProgramLoad, OnlyTheFirst65535BytesAreRead) {
    const std::string loads = writeText("long-ok.fp", programAround65535(true));
    // Opening at the end makes tellg give the file size, a check that the file really is longer
    // than the limit.
    ASSERT_EQ(std::ifstream(loads, std::ios::ate | std::ios::binary).tellg(), 70000);
    unsigned fp = 0;
    testing::internal::CaptureStdout();
    initFP(loads.c_str(), &fp, nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    glDeleteProgramsARB(1, &fp);

    const std::string cut = writeText("long-cut.fp", programAround65535(false));
    ASSERT_EQ(std::ifstream(cut, std::ios::ate | std::ios::binary).tellg(), 70000);
    // The program is cut off before its END and so rejected. Output is not merged here, so FILE:
    // has to arrive on standard error by itself.
    EXPECT_EXIT(initFP(cut.c_str(), &fp, nullptr, 0), testing::ExitedWithCode(1), "FILE:");
}

}  // namespace
