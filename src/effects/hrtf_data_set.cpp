/*
 * Reads OpenAL Soft's MinPHR02 data sets and prepares them for one stream rate. loadDefaultHrtf()
 * searches the data folders for the exact-rate file, or else the one nearest in rate. It reads it
 * whole under a size cap, parses it with parseMhr() and resamples the result with resampleHrtf().
 * parseMhr() checks the header and field table, insists that the file ends exactly after the
 * delays, and keeps only the farthest field. nearest() then maps a direction to the index and
 * channel of a stored response.
 */
#include "effects/hrtf_data_set.h"

#include "platform/regular_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace effects {

namespace {

constexpr char kMagic[] = "MinPHR02";
constexpr std::size_t kMagicSize = 8;
constexpr int kMaxDelay = 63;
// Larger than any real data set (the default one is 80 kB): a bigger file is not read.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

// Reads little-endian fields; a read past the end makes the whole parse fail as "truncated".
class Reader {
public:
    // The cursor starts just past the magic, which parseMhr compares before building a Reader.
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool has(std::size_t n) const { return at_ + n <= bytes_.size(); }
    // u() does no bounds check of its own. Callers first prove the bytes exist with has(), or with
    // the exact-size check made before the coefficients are read.
    std::uint32_t u(int width) {
        std::uint32_t v = 0;
        // Little-endian: byte i lands 8 * i bits up, so the bytes 0x44 0xAC 0x00 0x00 read with
        // width 4 give 44100.
        for (int i = 0; i < width; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += static_cast<std::size_t>(width);
        return v;
    }
    std::size_t remaining() const { return bytes_.size() - at_; }

private:
    const std::string& bytes_;
    std::size_t at_ = kMagicSize;
};

struct Field {
    int distance;
    std::vector<int> azimuths;
    int hrirs;
};

bool fail(std::string& reason, const char* why) {
    reason = why;
    return false;
}

}  // namespace

// An empty set reports a maximum delay of 0.
int HrtfSet::maxDelay() const { return delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end()); }

HrtfSet::Pick HrtfSet::nearest(float elevationDeg, float azimuthDeg, int ear) const {
    const int elevations = static_cast<int>(azimuths.size());
    // Elevations run evenly from -90 to +90 over elevations - 1 steps. With 19 elevations the step
    // is 10 degrees, and elevation 0 picks index 9. parseMhr guarantees at least five elevations,
    // so the divisor is never zero.
    const float elStep = 180.0f / static_cast<float>(elevations - 1);
    const int e = std::clamp(static_cast<int>(std::lround((elevationDeg + 90.0f) / elStep)), 0, elevations - 1);
    // One channel: the right ear is the left ear of the mirrored direction.
    float az = ear == 1 && channels == 1 ? -azimuthDeg : azimuthDeg;
    az = std::fmod(az, 360.0f);
    if (az < 0.0f) az += 360.0f;
    const int count = azimuths[e];
    // The azimuth is rounded to the nearest of count even steps, and % count folds a full turn
    // back to 0. With 72 azimuths, 357.6 degrees gives 71.52, which rounds to 72 and folds to
    // index 0.
    const int a = static_cast<int>(std::lround(az * static_cast<float>(count) / 360.0f)) % count;
    // Two-channel sets answer with the requested ear's channel; one-channel sets always use
    // channel 0, with the mirrored azimuth standing in for the right ear.
    return {firstHrir[e] + a, channels == 2 ? ear : 0};
}

bool parseMhr(const std::string& bytes, HrtfSet& set, std::string& reason) {
    // Input shorter than the magic counts as truncated if it is a prefix of the magic, and as
    // wrong magic otherwise.
    if (bytes.size() < kMagicSize) return fail(reason, std::string(kMagic).compare(0, bytes.size(), bytes) == 0 ? "truncated" : "wrong magic");
    if (bytes.compare(0, kMagicSize, kMagic) != 0) return fail(reason, "wrong magic");
    Reader r(bytes);
    // The fixed header after the magic is 4 + 1 + 1 + 1 + 1 = 8 bytes.
    if (!r.has(8)) return fail(reason, "truncated");
    HrtfSet s;
    s.rate = static_cast<int>(r.u(4));
    const int sampleType = static_cast<int>(r.u(1));
    const int channelType = static_cast<int>(r.u(1));
    s.irSize = static_cast<int>(r.u(1));
    const int fieldCount = static_cast<int>(r.u(1));
    if (s.rate < 8000 || s.rate > 384000) return fail(reason, "sample rate out of range");
    if (sampleType > 1) return fail(reason, "unknown sample type");
    if (channelType > 1) return fail(reason, "unknown channel type");
    if (s.irSize < 8 || s.irSize > 128 || s.irSize % 8 != 0) return fail(reason, "HRIR size out of range");
    if (fieldCount < 1 || fieldCount > 16) return fail(reason, "field count out of range");
    s.channels = channelType + 1;

    std::vector<Field> fields;
    for (int f = 0; f < fieldCount; ++f) {
        if (!r.has(3)) return fail(reason, "truncated");
        Field field;
        field.distance = static_cast<int>(r.u(2));
        const int elevations = static_cast<int>(r.u(1));
        if (field.distance < 50 || field.distance > 2500) return fail(reason, "distance out of range");
        if (elevations < 5 || elevations > 128) return fail(reason, "elevation count out of range");
        // All azimuth counts of this field are proven present before the loop reads them one byte
        // at a time.
        if (!r.has(static_cast<std::size_t>(elevations))) return fail(reason, "truncated");
        field.hrirs = 0;
        for (int e = 0; e < elevations; ++e) {
            const int count = static_cast<int>(r.u(1));
            if (count < 1 || count > 128) return fail(reason, "azimuth count out of range");
            field.azimuths.push_back(count);
            field.hrirs += count;
        }
        fields.push_back(std::move(field));
    }

    const int sampleBytes = sampleType == 0 ? 2 : 3;
    std::size_t total = 0;
    for (const Field& f : fields) total += static_cast<std::size_t>(f.hrirs);
    // All fields' HRIRs are stored in the file, not just the kept one. For example, 100 HRIRs of
    // 32 taps, 2 channels and 16-bit samples need 12800 coefficient bytes plus 200 delay bytes,
    // with not one byte more or less.
    const std::size_t coefficientBytes = total * s.irSize * s.channels * sampleBytes;
    const std::size_t delayBytes = total * s.channels;
    if (r.remaining() < coefficientBytes + delayBytes) return fail(reason, "truncated");
    if (r.remaining() > coefficientBytes + delayBytes) return fail(reason, "wrong size");

    // The farthest field is kept.
    std::size_t keep = 0, skipBefore = 0, before = 0;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].distance > fields[keep].distance) {
            keep = f;
            skipBefore = before;
        }
        before += static_cast<std::size_t>(fields[f].hrirs);
    }
    const Field& field = fields[keep];
    s.distanceMm = field.distance;
    s.azimuths = field.azimuths;
    // firstHrir is the running sum of the azimuth counts: counts {1, 8, 16} give {0, 1, 9}.
    int first = 0;
    for (int count : s.azimuths) {
        s.firstHrir.push_back(first);
        first += count;
    }

    // Scales by 2^15 or 2^23 so a full-scale sample maps to magnitude 1.
    const float scale = sampleType == 0 ? 1.0f / 32768.0f : 1.0f / 8388608.0f;
    const int signBit = sampleType == 0 ? 15 : 23;
    s.coefficients.assign(static_cast<std::size_t>(field.hrirs) * s.channels * s.irSize, 0.0f);
    // Every coefficient of every field is read, to advance the reader to the delays, but only the
    // kept field's values are stored. They are moved from the file's [hrir][point][channel] order
    // into [hrir][channel][point].
    for (std::size_t h = 0; h < total; ++h) {
        const bool kept = h >= skipBefore && h < skipBefore + static_cast<std::size_t>(field.hrirs);
        for (int p = 0; p < s.irSize; ++p)
            for (int c = 0; c < s.channels; ++c) {
                std::int32_t v = static_cast<std::int32_t>(r.u(sampleBytes));
                // Sign extension: the 16-bit value 0xFFFF is 65535, and subtracting 65536 gives
                // -1.
                if (v & (1 << signBit)) v -= 1 << (signBit + 1);
                if (kept)
                    s.coefficients[((h - skipBefore) * s.channels + c) * s.irSize + p] = static_cast<float>(v) * scale;
            }
    }
    // Delays of dropped fields are range-checked too, so any out-of-range byte rejects the whole
    // file.
    for (std::size_t h = 0; h < total; ++h)
        for (int c = 0; c < s.channels; ++c) {
            const int d = static_cast<int>(r.u(1));
            if (d > kMaxDelay) return fail(reason, "delay out of range");
            if (h >= skipBefore && h < skipBefore + static_cast<std::size_t>(field.hrirs)) s.delays.push_back(static_cast<std::uint16_t>(d));
        }
    // The caller's set is replaced only here, so a failed parse leaves it as it was.
    set = std::move(s);
    return true;
}

HrtfSet resampleHrtf(const HrtfSet& set, int rate) {
    // A set already at the target rate, or one with no valid rate, is returned as a copy.
    if (rate == set.rate || set.rate <= 0) return set;
    const double ratio = static_cast<double>(rate) / set.rate;  // output samples per input sample
    // When downsampling, the passband shrinks to the new Nyquist frequency so nothing above it
    // folds back.
    const double cutoff = std::min(1.0, ratio);                   // of the lower Nyquist frequency
    constexpr int kHalfWidth = 8;                                  // sinc lobes each side
    // The interpolation rings before a sharp onset as well as after it: each response starts
    // `lead` output samples early, and every delay grows by as much, so both ears stay aligned.
    const int lead = static_cast<int>(std::ceil(kHalfWidth * ratio / cutoff));
    HrtfSet out = set;
    out.rate = rate;
    // For the same 44.1 to 48 kHz case, a 32-tap response becomes ceil(34.83) + 9 = 44 taps.
    out.irSize = static_cast<int>(std::ceil(set.irSize * ratio)) + lead;
    // One response per HRIR and channel, each irSize taps long.
    const std::size_t responses = set.coefficients.size() / static_cast<std::size_t>(set.irSize);
    out.coefficients.assign(responses * static_cast<std::size_t>(out.irSize), 0.0f);
    for (std::size_t i = 0; i < responses; ++i) {
        const float* in = set.coefficients.data() + i * set.irSize;
        float* o = out.coefficients.data() + i * out.irSize;
        for (int m = 0; m < out.irSize; ++m) {
            const double t = (m - lead) / ratio;  // position in input samples
            double acc = 0.0;
            for (int n = 0; n < set.irSize; ++n) {
                const double x = (t - n) * cutoff;
                if (std::fabs(x) >= kHalfWidth) continue;
                const double sinc = x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
                // A raised-cosine window tapers the sinc to zero at kHalfWidth, where the skip
                // above already stops summing.
                const double window = 0.5 + 0.5 * std::cos(M_PI * x / kHalfWidth);
                // Multiplying by cutoff keeps the low-pass's passband gain at 1 when its band is
                // narrowed.
                acc += in[n] * cutoff * sinc * window;
            }
            // The same continuous response sampled more (or less) often: each tap carries
            // proportionally less (or more) of it.
            o[m] = static_cast<float>(acc / ratio);
        }
    }
    // From 44.1 to 48 kHz, delay 20 becomes lround(21.77) + 9 = 31.
    for (std::uint16_t& d : out.delays) d = static_cast<std::uint16_t>(std::lround(d * ratio) + lead);
    return out;
}

namespace {

// Order matters: the user folder comes first, then the system folders in listed order, and earlier
// folders win in loadDefaultHrtf. Empty entries in the colon list are skipped.
std::vector<std::string> dataDirs() {
    std::vector<std::string> dirs;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome) dirs.emplace_back(dataHome);
    else if (home && *home) dirs.push_back(std::string(home) + "/.local/share");
    const char* list = std::getenv("XDG_DATA_DIRS");
    std::stringstream all(list && *list ? list : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(all, dir, ':');)
        if (!dir.empty()) dirs.push_back(dir);
    return dirs;
}

std::string setName(int rate) { return "openal/hrtf/default-" + std::to_string(rate) + ".mhr"; }

// The rates of every default set present, first folder first.
std::vector<std::pair<int, std::string>> presentSets() {
    std::vector<std::pair<int, std::string>> sets;
    for (const std::string& dir : dataDirs()) {
        std::error_code ec;
        // The error_code overload makes a missing or unreadable folder yield no entries instead of
        // throwing.
        for (const auto& entry : std::filesystem::directory_iterator(dir + "/openal/hrtf", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("default-", 0) != 0 || entry.path().extension() != ".mhr") continue;
            // The rate is parsed from the characters after "default-", up to the first non-digit.
            // A name with no number gives 0 and is skipped.
            const int rate = std::atoi(name.c_str() + 8);
            if (rate > 0) sets.emplace_back(rate, entry.path().string());
        }
    }
    return sets;
}

}  // namespace

HrtfLoad loadDefaultHrtf(int rate) {
    HrtfLoad load;
    // Until a file is found, file holds the relative name searched for, and result stays
    // kNotFound.
    load.file = setName(rate);
    std::string path;
    for (const std::string& dir : dataDirs()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(dir + "/" + load.file, ec)) {
            path = dir + "/" + load.file;
            break;
        }
    }
    if (path.empty()) {
        // The nearest rate, the first folder's file when two share it.
        int best = -1;
        for (const auto& [setRate, setPath] : presentSets())
            if (best < 0 || std::abs(setRate - rate) < std::abs(best - rate)) {
                best = setRate;
                path = setPath;
            }
    }
    if (path.empty()) return load;
    load.file = path;
    std::string bytes;
    const files::Status read = files::readWholeFile(path, kMaxFileBytes, bytes);
    if (read != files::Status::kOk) {
        load.result = HrtfLoad::kDamaged;
        // A file over the size cap is reported like a badly sized set; any other read failure
        // reads as unreadable.
        load.reason = read == files::Status::kTooLarge ? "wrong size" : "unreadable";
        return load;
    }
    HrtfSet set;
    if (!parseMhr(bytes, set, load.reason)) {
        load.result = HrtfLoad::kDamaged;
        return load;
    }
    // Run for exact-rate files too, where resampleHrtf returns the set unchanged.
    load.set = resampleHrtf(set, rate);
    load.result = HrtfLoad::kOk;
    return load;
}

}  // namespace effects
