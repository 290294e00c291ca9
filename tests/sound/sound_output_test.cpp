// The cues played through OpenAL Soft's wave file backend and measured with
// sox: their length, their level at two volumes and muted, and the game going
// on silent without a device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sound/cue.h"
#include "sound/output.h"

namespace {

// OpenAL Soft reads its configuration once per process: the whole program
// sends the default device to the wave backend writing out.wav in a scratch
// folder, and the test without a device runs in a child of its own.
const char* const CHILD_VARIABLE = "SOUND_TEST_NO_DEVICE";

std::string scratchFolder() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/sound_test_XXXXXX";
        return std::string(mkdtemp(pattern) ? pattern : "/tmp");
    }();
    return dir;
}

// Writes the configuration naming `driver` and points OpenAL Soft to it.
void useDriver(const std::string& driver) {
    const std::string conf = scratchFolder() + "/alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers=" << driver << "\nchannels=mono\nfrequency=22050\n"
                        << "[wave]\nfile=" << scratchFolder() << "/out.wav\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
}

// The parent removes the scratch folder at the end; a child leaves it alone.
class RemoveScratch : public ::testing::Environment {
    void TearDown() override {
        if (std::getenv(CHILD_VARIABLE)) return;
        std::remove((scratchFolder() + "/out.wav").c_str());
        std::remove((scratchFolder() + "/alsoft.conf").c_str());
        rmdir(scratchFolder().c_str());
    }
};
::testing::Environment* const removeScratch = ::testing::AddGlobalTestEnvironment(new RemoveScratch);

class WaveOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv(CHILD_VARIABLE)) useDriver("wave");
    }
    const std::string wave_ = scratchFolder() + "/out.wav";

    // Plays `cue` alone on a fresh device at `volume`, muted or not.
    void record(Cue cue, int volume, bool muted) {
        SoundOutput out;
        std::string error;
        ASSERT_TRUE(out.open(error)) << error;
        out.setVolume(volume);
        out.setMuted(muted);
        out.play(cue);
        out.waitUntilQuiet(5);
        out.close();
    }
    // A figure of `sox <wave> -n stat` ("Maximum amplitude" and so on).
    double stat(const std::string& name, const std::string& effects = "") {
        const std::string command = "sox '" + wave_ + "' -n " + effects + " stat 2>&1";
        FILE* p = popen(command.c_str(), "r");
        if (!p) return -1;
        char line[256];
        double value = -1;
        while (std::fgets(line, sizeof line, p)) {
            const std::string text = line;
            if (text.rfind(name, 0) == 0) value = std::atof(text.substr(text.find(':') + 1).c_str());
        }
        pclose(p);
        return value;
    }
    // Seconds of sound: the file with the silence before and after it cut.
    double soundSeconds() {
        return stat("Length (seconds)", "silence 1 0.001 0.2% reverse silence 1 0.001 0.2% reverse");
    }

};

TEST_F(WaveOutput, CuesSoundForTheirLength) {
    for (Cue cue : {Cue::Move, Cue::Capture}) {
        record(cue, 100, false);
        const double seconds = soundSeconds();
        EXPECT_NEAR(seconds, cueSeconds(cue), 0.25 * cueSeconds(cue)) << "cue " << int(cue);
    }
    EXPECT_GT(cueSeconds(Cue::Capture), cueSeconds(Cue::Move));
}

TEST_F(WaveOutput, VolumeAndMuteSetTheLevel) {
    record(Cue::Capture, 100, false);
    const double full = stat("Maximum amplitude");
    record(Cue::Capture, 50, false);
    const double half = stat("Maximum amplitude");
    record(Cue::Capture, 100, true);
    const double muted = stat("Maximum amplitude");
    EXPECT_GT(full, 0.5);
    EXPECT_NEAR(half, full / 2, 0.1 * full);
    EXPECT_LT(muted, 0.001);
}

// Runs in a child whose OpenAL Soft knows only a backend that does not exist.
TEST(NoDevice, GoesOnSilent) {
    if (!std::getenv(CHILD_VARIABLE)) {
        useDriver("no-such-backend");
        const std::string command = std::string(CHILD_VARIABLE) +
                                    "=1 /proc/" + std::to_string(getpid()) +
                                    "/exe --gtest_filter=NoDevice.GoesOnSilent 2>&1";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string output;
        char line[256];
        while (std::fgets(line, sizeof line, p)) output += line;
        EXPECT_EQ(pclose(p), 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }
    SoundOutput out;
    std::string error;
    EXPECT_FALSE(out.open(error));
    EXPECT_NE(error.find("no sound device"), std::string::npos) << error;
    out.play(Cue::Move);  // nothing to play on, and nothing breaks
    out.setVolume(140);
    EXPECT_EQ(out.volume(), 100);
    out.waitUntilQuiet(1);
    EXPECT_FALSE(out.isOpen());
}

TEST(Cues, EachIsMadeAndTheEndsDiffer) {
    for (int i = 0; i < CUE_COUNT; ++i) {
        const std::vector<int16_t> samples = synthesize(Cue(i));
        EXPECT_EQ(samples.size(), size_t(cueSeconds(Cue(i)) * SAMPLE_RATE)) << "cue " << i;
        EXPECT_NE(samples, std::vector<int16_t>(samples.size(), 0)) << "cue " << i;
    }
    EXPECT_NE(synthesize(Cue::Win), synthesize(Cue::Loss));
    EXPECT_NE(synthesize(Cue::Win), synthesize(Cue::Draw));
}

}  // namespace
