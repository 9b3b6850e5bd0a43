// Picture codec speed. The library thumbnails decode 12-megapixel camera
// pictures at 1/8 scale; that decode is compared with libjpeg-turbo's own
// command-line decoder (djpeg -scale 1/8) on the same file, each timed as a
// whole-file operation: our load reads the file from disk, and the djpeg
// figure includes starting its process. Every figure is the median of single
// runs. Full decode and quality-80 encode are reported beside them.

#include "BenchMain.h"
#include "imaging/PictureIO.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <jpeglib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Times JPEG decoding and encoding in this process and through child processes, all on one
// generated picture. The first benchmark to call TestFiles makes that picture and its files, and
// later ones share them. Setup gives each benchmark the same run settings, and RunQuiet starts the
// command-line programs. RatioReporter collects the medians by function name while results come
// in, then pairs them by those names at the end. A renamed benchmark therefore needs its string in
// Finalize changed too, or its ratio line vanishes without a message.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 4000, kHeight = 3000;
// With an odd count the median is a time really measured, the 16th of 31 in order, not the mean of
// two.
constexpr int kRepetitions = 31;

// A camera-like picture: smooth light, a few hard-edged shapes, fine texture
// and sensor noise, so the encoder spends its bits as it does on photos.
imaging::Layer PhotoLike()
{
    imaging::Layer l;
    l.reset(kWidth, kHeight);
    // Each wave is a product of one factor in x and one in y, so the factors are tabulated per
    // column and per row. The 12 million pixels then need only multiplications instead of sines
    // and cosines.
    std::vector<float> sx(kWidth), sx2(kWidth), cy(kHeight), cy2(kHeight);
    for (int x = 0; x < kWidth; ++x) {
        sx[std::size_t(x)] = float(std::sin(x * 0.0021));
        sx2[std::size_t(x)] = float(std::sin(x * 0.41) * std::sin(x * 0.013));
    }
    for (int y = 0; y < kHeight; ++y) {
        cy[std::size_t(y)] = float(std::cos(y * 0.0017));
        cy2[std::size_t(y)] = float(std::cos(y * 0.37) * std::sin(y * 0.011));
    }
    // A fixed seed gives the same picture on every run. It must not be 0, since the shifts and
    // XORs below would then yield 0 for ever.
    std::uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        std::uint32_t* row = l.bitmap.row(y);
        for (int x = 0; x < kWidth; ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            // The low five bits give 0 to 31, so noise runs from -16 to 15.
            const int noise = int(seed & 31) - 16;
            const float light = 70.f * sx[std::size_t(x)] * cy[std::size_t(y)];
            const float texture = 30.f * sx2[std::size_t(x)] * cy2[std::size_t(y)];
            // Grid cells of 370 x 290 whose column and row numbers add up to a multiple of 3 form
            // diagonal bands: x = 400, y = 600 gives 1 + 2 = 3, so it is inside. The second term
            // adds a disc of radius about 707 around (2600, 1200).
            const bool shape = ((x / 370) + (y / 290)) % 3 == 0 || (x - 2600) * (x - 2600) + (y - 1200) * (y - 1200) < 500000;
            const int r = int(120 + light + texture) + noise + (shape ? 50 : 0);
            const int g = int(110 + light * 0.8f - texture) + noise;
            const int b = int(100 - light * 0.5f + texture) + noise - (shape ? 40 : 0);
            // The sums can leave the byte range: red can approach 120 + 70 + 30 + 15 + 50 = 285,
            // and blue can fall below 0.
            row[x] = imaging::MakePixel(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return l;
}

struct Files {
    fs::path folder;
    std::string jpeg;  // 4000 x 3000, quality 90
    std::string ppm;   // the same picture for the command-line encoder
    imaging::Layer picture;
    std::uintmax_t jpegBytes = 0;
};

const Files& TestFiles()
{
    // Built once, by the first caller. The benchmarks call TestFiles before their timing loops, so
    // this work stays out of the figures.
    static const Files files = [] {
        Files f;
        // The process id keeps two runs at the same time from writing into each other's folder.
        f.folder = fs::temp_directory_path() / ("grinvale-bench-codecs-" + std::to_string(::getpid()));
        fs::create_directories(f.folder);
        f.picture = PhotoLike();
        std::string bytes;
        imaging::EncodePicture(imaging::PictureFormat::Jpeg, f.picture, bytes, nullptr, 90);
        f.jpeg = (f.folder / "photo.jpg").string();
        // The temporary stream closes at the end of this statement, so the whole file is written
        // before anything reads it.
        std::ofstream(f.jpeg, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        f.jpegBytes = bytes.size();
        f.ppm = (f.folder / "photo.ppm").string();
        std::ofstream ppm(f.ppm, std::ios::binary);
        // Binary PPM: the header ends with a single newline after the maximum value, and raw R, G,
        // B bytes follow row by row without padding.
        ppm << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        std::vector<char> row(std::size_t(kWidth) * 3);
        for (int y = 0; y < kHeight; ++y) {
            const std::uint32_t* src = f.picture.bitmap.row(y);
            for (int x = 0; x < kWidth; ++x) {
                row[std::size_t(x) * 3] = char(imaging::PixelR(src[x]));
                row[std::size_t(x) * 3 + 1] = char(imaging::PixelG(src[x]));
                row[std::size_t(x) * 3 + 2] = char(imaging::PixelB(src[x]));
            }
            ppm.write(row.data(), std::streamsize(row.size()));
        }
        std::atexit([] { fs::remove_all(TestFiles().folder); });
        return f;
    }();
    return files;
}

bool HaveProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // Tests one PATH entry per round. For "/usr/bin:/bin" the first ends at 8 and the second at
    // 13; start then becomes 14, past the length, and the loop ends.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        if (::access((dirs.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Starts the program with its output going to /dev/null and waits for it.
bool RunQuiet(std::vector<std::string> args)
{
    // Both programs write their picture to standard output, which would otherwise land in the
    // middle of the benchmark table.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The pointers refer to the strings in args, the function's own copy, so args must stay
    // unchanged until the spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait, so it is repeated; going on early would stop the clock
    // before the child has finished.
    while (::waitpid(pid, &status, 0) < 0) {
    }
    // A child killed by a signal counts as failed, as does a non-zero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Thumbnail_LoadPictureScaled(benchmark::State& state)
{
    const Files& f = TestFiles();
    imaging::Layer out;
    for (auto _ : state) {
        if (!imaging::LoadPictureScaled(f.jpeg, 80, out)) {
            state.SkipWithError("decode failed");
            break;
        }
    }
    // Lets the reader check the scale in the table: 1/8 of 4000 is 500.
    state.counters["width"] = out.width();
    state.counters["file_MB"] = double(f.jpegBytes) / 1e6;
}

void Thumbnail_DjpegProcess(benchmark::State& state)
{
    const Files& f = TestFiles();
    // Checked before the loop, so the search is not timed and a missing program gets its own
    // message. The skipped benchmark leaves no median, hence no ratio line.
    if (!HaveProgram("djpeg")) {
        state.SkipWithError("djpeg is not installed (libjpeg-turbo-progs)");
        return;
    }
    for (auto _ : state) {
        if (!RunQuiet({"djpeg", "-scale", "1/8", f.jpeg})) {
            state.SkipWithError("djpeg failed");
            break;
        }
    }
}

// The same 1/8 decode through libjpeg-turbo directly with djpeg's settings,
// without a process start: the floor any in-process decoder can reach.
void Thumbnail_LibjpegInProcess(benchmark::State& state)
{
    const Files& f = TestFiles();
    for (auto _ : state) {
        FILE* file = std::fopen(f.jpeg.c_str(), "rb");
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        // The error handler must be in place before the decompressor is created, as creation can
        // already report errors.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, file);
        jpeg_read_header(&cinfo, TRUE);
        // Set between reading the header, which resets the scale to its default, and starting,
        // which fixes the output size from it.
        cinfo.scale_num = 1;
        cinfo.scale_denom = 8;
        jpeg_start_decompress(&cinfo);
        // The output size is known only after the start: 4000 / 8 = 500 pixels, so 1500 samples
        // for three components.
        std::vector<JSAMPLE> row(std::size_t(cinfo.output_width) * std::size_t(cinfo.output_components));
        JSAMPROW rows[1] = {row.data()};
        while (cinfo.output_scanline < cinfo.output_height)
            jpeg_read_scanlines(&cinfo, rows, 1);
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        benchmark::DoNotOptimize(row.data());
    }
}

void FullDecode_LoadPicture(benchmark::State& state)
{
    const Files& f = TestFiles();
    // Each repetition enters the function anew for one iteration, so out starts empty for every
    // timed decode.
    imaging::Layer out;
    for (auto _ : state) {
        if (!imaging::LoadPicture(f.jpeg, out)) {
            state.SkipWithError("decode failed");
            break;
        }
    }
}

void FullDecode_DjpegProcess(benchmark::State& state)
{
    const Files& f = TestFiles();
    if (!HaveProgram("djpeg")) {
        state.SkipWithError("djpeg is not installed (libjpeg-turbo-progs)");
        return;
    }
    for (auto _ : state)
        if (!RunQuiet({"djpeg", f.jpeg})) {
            state.SkipWithError("djpeg failed");
            break;
        }
}

void Encode_Quality80(benchmark::State& state)
{
    const Files& f = TestFiles();
    std::string bytes;
    // No quality is passed, so the comparison with cjpeg at 80 holds only while EncodePicture's
    // default is 80. The result stays in memory.
    for (auto _ : state)
        imaging::EncodePicture(imaging::PictureFormat::Jpeg, f.picture, bytes);
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
}

void Encode_CjpegProcess(benchmark::State& state)
{
    const Files& f = TestFiles();
    if (!HaveProgram("cjpeg")) {
        state.SkipWithError("cjpeg is not installed (libjpeg-turbo-progs)");
        return;
    }
    // Beyond encoding, this figure includes the process start and reading the PPM of about 36 MB.
    for (auto _ : state)
        if (!RunQuiet({"cjpeg", "-quality", "80", f.ppm})) {
            state.SkipWithError("cjpeg failed");
            break;
        }
}

void Setup(benchmark::internal::Benchmark* b)
{
    // Wall-clock time is needed because a child's processor time is not counted as this process's
    // own.
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
}

BENCHMARK(Thumbnail_LoadPictureScaled)->Apply(Setup);
BENCHMARK(Thumbnail_DjpegProcess)->Apply(Setup);
BENCHMARK(Thumbnail_LibjpegInProcess)->Apply(Setup);
BENCHMARK(FullDecode_LoadPicture)->Apply(Setup);
BENCHMARK(FullDecode_DjpegProcess)->Apply(Setup);
BENCHMARK(Encode_Quality80)->Apply(Setup);
BENCHMARK(Encode_CjpegProcess)->Apply(Setup);

// Console output plus the ratios the speed goal is stated in.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Called for each benchmark's results, with mean and deviation among the aggregates. The
        // plain function name is the key because the full run name carries suffixes for the
        // settings.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred)
                medians_[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        Ratio("Thumbnail (1/8) of a 12-megapixel JPEG", "Thumbnail_LoadPictureScaled", "Thumbnail_DjpegProcess",
              "djpeg -scale 1/8", 1.20);
        Ratio("Full decode", "FullDecode_LoadPicture", "FullDecode_DjpegProcess", "djpeg", 0);
        Ratio("Quality-80 encode", "Encode_Quality80", "Encode_CjpegProcess", "cjpeg -quality 80", 0);
    }

private:
    // Prints nothing unless both medians exist, so a filtered or skipped benchmark just drops its
    // line. A goal of 0 means no verdict; with 1.20, 22 ms against 20 ms is 1.10 and met, 25 ms is
    // 1.25 and not met.
    void Ratio(const char* what, const char* ours, const char* theirs, const char* theirName, double goal)
    {
        auto a = medians_.find(ours), b = medians_.find(theirs);
        if (a == medians_.end() || b == medians_.end() || b->second <= 0)
            return;
        std::printf("%s: ours %.2f ms, %s %.2f ms, ratio %.2f", what, a->second, theirName, b->second,
                    a->second / b->second);
        if (goal > 0)
            std::printf(" (goal <= %.2f: %s)", goal, a->second / b->second <= goal ? "met" : "NOT met");
        std::printf("\n");
    }
    std::map<std::string, double> medians_;
};

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, &reporter);
}
