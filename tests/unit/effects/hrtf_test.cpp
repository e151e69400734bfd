// The head-related impulse response data set: parsing the real files, refusing damaged ones
// with the reason, finding the set through the XDG data folders, and other sample rates.
#include "effects/hrtf_data_set.h"
#include "effects/spatial_renderer.h"
#include "platform/localization.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>

namespace {

using effects::HrtfLoad;
using effects::HrtfSet;

// Folder the installed data sets are read from directly; the search tests append "/../.." so that
// the XDG lookup, which adds "openal/hrtf" itself, reaches these same files.
const std::string kSystemDir = "/usr/share/openal/hrtf";

// Returns the whole file as raw bytes, or an empty string when it cannot be opened, which the
// callers then report as the data package not being installed.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(HrtfSet, TheInstalledFilesParse) {
    // Both installed rates must meet the same expectations, so the two files share one layout of
    // 828 responses of 32 taps over 19 elevations.
    for (int rate : {44100, 48000}) {
        const std::string bytes = readAll(kSystemDir + "/default-" + std::to_string(rate) + ".mhr");
        ASSERT_FALSE(bytes.empty()) << "libopenal-data is not installed";
        HrtfSet set;
        std::string reason;
        ASSERT_TRUE(effects::parseMhr(bytes, set, reason)) << reason;
        EXPECT_EQ(set.rate, rate);
        EXPECT_EQ(set.hrirCount(), 828);
        EXPECT_EQ(set.irSize, 32);
        EXPECT_EQ(set.channels, 1);
        EXPECT_EQ(set.distanceMm, 1400);
        EXPECT_EQ(set.azimuths.size(), 19u);
        // The per-elevation azimuth counts must add up to the response count, since responses are
        // numbered elevation by elevation.
        EXPECT_EQ(std::accumulate(set.azimuths.begin(), set.azimuths.end(), 0), 828);
        // Straight up and down are single directions; the left ear's delay is shorter for a
        // source on the left than on the right.
        EXPECT_EQ(set.nearest(90.0f, 123.0f, 0).hrir, 827);
        // Straight down picks the first response and straight up the last, whatever azimuth or ear
        // is asked for.
        EXPECT_EQ(set.nearest(-90.0f, 0.0f, 1).hrir, 0);
        EXPECT_LT(set.delay(set.nearest(0.0f, -90.0f, 0)), set.delay(set.nearest(0.0f, 90.0f, 0)));
        // One channel: the right ear at +90 is the left ear at -90.
        EXPECT_EQ(set.nearest(0.0f, 90.0f, 1).hrir, set.nearest(0.0f, -90.0f, 0).hrir);
    }
}

// Offsets in the installed file: magic 0, rate 8, sample type 12, channel type 13, HRIR size
// 14, field count 15, distance 16, elevation count 18, azimuth counts 19-37, coefficients from
// 38, one delay byte per HRIR at the end.
TEST(HrtfSet, DamagedFilesAreRefusedWithTheReason) {
    // Every damaged case starts from a copy of this file, so the size check ties the offsets
    // listed above to it.
    const std::string real = readAll(kSystemDir + "/default-44100.mhr");
    ASSERT_EQ(real.size(), 80354u);
    // Returns a copy of the file with one byte replaced; fields wider than a byte chain a further
    // replace on the copy.
    auto set = [&](std::size_t at, unsigned char v) {
        std::string b = real;
        b[at] = static_cast<char>(v);
        return b;
    };
    // Each case names the damage, the bytes to parse and the exact reason parseMhr must report.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"magic", set(7, '3'), "wrong magic"},
        {"empty", "", "truncated"},
        {"inside the magic", real.substr(0, 5), "truncated"},
        {"inside the header", real.substr(0, 13), "truncated"},
        {"inside the field", real.substr(0, 17), "truncated"},
        {"inside the azimuth counts", real.substr(0, 30), "truncated"},
        {"inside the coefficients", real.substr(0, 5000), "truncated"},
        {"inside the delays", real.substr(0, real.size() - 1), "truncated"},
        {"rate", set(10, 0).replace(8, 4, std::string(4, '\0')), "sample rate out of range"},
        {"sample type 2", set(12, 2), "unknown sample type"},
        {"channel type 2", set(13, 2), "unknown channel type"},
        {"HRIR size 7", set(14, 7), "HRIR size out of range"},
        {"HRIR size 12", set(14, 12), "HRIR size out of range"},
        {"HRIR size 136", set(14, 136), "HRIR size out of range"},
        {"no fields", set(15, 0), "field count out of range"},
        {"17 fields", set(15, 17), "field count out of range"},
        {"distance 49 mm", set(17, 0).replace(16, 1, 1, '\x31'), "distance out of range"},
        {"distance 2501 mm", set(16, 0xc5).replace(17, 1, 1, '\x09'), "distance out of range"},
        {"4 elevations", set(18, 4), "elevation count out of range"},
        {"129 elevations", set(18, 129), "elevation count out of range"},
        {"no azimuths", set(19, 0), "azimuth count out of range"},
        {"129 azimuths", set(20, 129), "azimuth count out of range"},
        {"one azimuth more than stored", set(19, 2), "truncated"},
        {"a byte too many", real + '\0', "wrong size"},
        {"delay 64", set(real.size() - 1, 64), "delay out of range"},
        {"delay 255", set(real.size() - 400, 255), "delay out of range"},
    };
    for (const auto& k : cases) {
        HrtfSet parsed;
        // A sentinel rate shows whether a failed parse left the output set as it was instead of
        // half filled.
        parsed.rate = 7;
        std::string reason;
        EXPECT_FALSE(effects::parseMhr(k.bytes, parsed, reason)) << k.what;
        EXPECT_EQ(reason, k.reason) << k.what;
        EXPECT_EQ(parsed.rate, 7) << k.what;  // untouched
        // The reason is shown in the user's language.
        EXPECT_NE(i18n::stringTable().find(i18n::Language::kFrench, reason), nullptr) << reason;
    }
}

// Points the XDG data folders at test folders for one test.
class HrtfSearch : public testing::Test {
protected:
    // Remembers both variables, including whether each was unset, so TearDown can restore or
    // remove them and later tests see the environment they started with.
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            const char* v = std::getenv(name);
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        // An empty test folder comes first, then the installed share folder, so the installed sets
        // are found only when the home folder holds none.
        setenv("XDG_DATA_DIRS", (system.path() + ":" + kSystemDir + "/../..").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    // The fixture is built anew for each test, so each test starts with empty folders.
    testsupport::TempDir home, system;
};

TEST_F(HrtfSearch, TheUsersFolderComesFirstAndADamagedSetIsNamed) {
    // With nothing in the home folder, the installed set is found through XDG_DATA_DIRS.
    HrtfLoad ok = effects::loadDefaultHrtf(48000);
    ASSERT_EQ(ok.result, HrtfLoad::kOk);
    EXPECT_EQ(ok.set.rate, 48000);
    EXPECT_EQ(ok.set.hrirCount(), 828);

    // A header cut short in the user's folder is chosen over the intact installed file, and the
    // load reports it as damaged with its full path.
    const std::string broken = home.write("openal/hrtf/default-48000.mhr", std::string("MinPHR02\x80\xbb\0", 11));
    HrtfLoad damaged = effects::loadDefaultHrtf(48000);
    EXPECT_EQ(damaged.result, HrtfLoad::kDamaged);
    EXPECT_EQ(damaged.file, broken);
    EXPECT_EQ(damaged.reason, "truncated");
}

TEST_F(HrtfSearch, TheBoxSaysWhatIsDamagedInTheUsersLanguage) {
    // Eight bytes that fail the magic check, so both the message and the reason inside it are
    // translated.
    const std::string broken = home.write("openal/hrtf/default-48000.mhr", "MinPHR01");
    const struct {
        const char* language;
        std::string text;
    } cases[] = {
        {"en", "The 3D audio data set " + broken + " is damaged: wrong magic."},
        {"fr", "Le jeu de données audio 3D " + broken + " est endommagé : signature incorrecte."},
    };
    for (const auto& k : cases) {
        // The renderer is created after the language is set, so its error text uses that language;
        // English is restored afterwards for later tests.
        i18n::setLanguage(k.language);
        effects::SpatialRenderer renderer;
        EXPECT_FALSE(renderer.start(48000));
        EXPECT_EQ(renderer.errorText(), k.text);
    }
    i18n::setLanguage("en");
}

TEST_F(HrtfSearch, WithoutAnySetTheNameLookedForIsGiven) {
    // Leaves only the two empty test folders in the search, so the result names the relative path
    // that was looked for.
    setenv("XDG_DATA_DIRS", system.path().c_str(), 1);
    HrtfLoad missing = effects::loadDefaultHrtf(44100);
    EXPECT_EQ(missing.result, HrtfLoad::kNotFound);
    EXPECT_EQ(missing.file, "openal/hrtf/default-44100.mhr");
}

TEST_F(HrtfSearch, OtherRatesResampleTheNearestSet) {
    const struct {
        int rate;
        int from;
    } cases[] = {{22050, 44100}, {96000, 48000}, {46000, 44100}};
    for (const auto& k : cases) {
        HrtfLoad load = effects::loadDefaultHrtf(k.rate);
        ASSERT_EQ(load.result, HrtfLoad::kOk) << k.rate;
        EXPECT_EQ(load.set.rate, k.rate);
        EXPECT_NE(load.file.find("default-" + std::to_string(k.from)), std::string::npos) << load.file;
        HrtfSet original;
        std::string reason;
        // The file that was actually used is parsed again as the reference.
        ASSERT_TRUE(effects::parseMhr(readAll(load.file), original, reason));
        const double ratio = static_cast<double>(k.rate) / k.from;
        // The difference between the ears scales with the rate.
        const auto near = original.nearest(0, -90, 0), far = original.nearest(0, -90, 1);
        // Delays count samples, so resampling scales the gap between the ears by the rate ratio,
        // for example doubling it from 48000 to 96000, within one sample.
        EXPECT_NEAR(load.set.delay(far) - load.set.delay(near), (original.delay(far) - original.delay(near)) * ratio, 1.0)
            << k.rate;
        // The same frequency response, within the band both rates carry.
        auto gainDb = [](const HrtfSet& s, HrtfSet::Pick p, double hz) {
            // Magnitude in dB of the taps' discrete Fourier sum at hz, using each set's own rate
            // so both are measured at the same physical frequency.
            double re = 0.0, im = 0.0;
            for (int i = 0; i < s.irSize; ++i) {
                re += s.taps(p)[i] * std::cos(2 * M_PI * hz * i / s.rate);
                im -= s.taps(p)[i] * std::sin(2 * M_PI * hz * i / s.rate);
            }
            return 10 * std::log10(re * re + im * im);
        };
        const auto front = original.nearest(0, 0, 0);
        // All three frequencies lie below 11025 Hz, half the lowest rate tested, so every set
        // carries them.
        for (double hz : {1000.0, 3000.0, 6000.0})
            EXPECT_NEAR(gainDb(load.set, front, hz), gainDb(original, front, hz), 1.0) << k.rate << " at " << hz;
    }
}

}  // namespace
