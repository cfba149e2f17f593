// The PLY reader against Assimp's PLY importer, side by side in one run:
// the Stanford bunny (bun_zipper.ply, about 3 MB) loaded into a scene, and
// generated grids of up to one million vertices and two million triangles
// (73 MB), which show how the cost grows with the file. Beside them, a plain
// pass over the same mapped bytes that counts their line ends: the floor for
// any reader. Bytes per second is the file's size over the time of one load.
//
// Counters of the reader's runs: threads (0: the host's hardware threads),
// peak_MB (how far the peak resident size rose during one load, the mapped
// file's pages included: they are the page cache's, not a copy), file_MB,
// and data_MB (the streams and indices the load keeps).
//
// The threaded floor: the same mapping split among as many threads as the
// reader uses, each counting the line ends of its slice with memchr; the
// reader's runs at a thread count compare with the floor at that count.
// First loads: a fresh process (this program, executed again) maps the
// file, loads it once and reports the time from opening the reader to the
// end of loadScene; beside it, a fresh process that runs the threaded floor
// once. The file is in the page cache for both; the process is new.
//
// A range scan: a point cloud followed by a further element that the
// reader skips (one data line per grid cell, as Stanford range scans keep
// their range_grid).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include "ply/PlyData.h"
#include "ply/PlyParser.h"
#include "ply/PlyReader.h"
#include "scene/SceneManager.h"
#include "scene/geometry/GeometryManager.h"
#include "scene/geometry/IMeshPrimitive.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/Stream.h"

namespace {

const std::string bunny = VELMARIS_DATA_DIR "/ply/bun_zipper.ply";

std::size_t fileSize(const std::string& path) { return static_cast<std::size_t>(boost::filesystem::file_size(path)); }

// An n × n grid of vertices over a wave, two triangles per cell, written
// once per size into the temporary folder and removed at exit.
class Grids {
public:
    ~Grids()
    {
        for (const auto& entry : paths)
            std::remove(entry.second.c_str());
    }
    const std::string& get(int n)
    {
        auto it = paths.find(n);
        if (it != paths.end())
            return it->second;
        const std::string path =
            (boost::filesystem::temp_directory_path() / ("velmaris_bench_grid_" + std::to_string(n) + ".ply")).string();
        std::FILE* out = std::fopen(path.c_str(), "w");
        std::fprintf(out,
                     "ply\nformat ascii 1.0\ncomment generated grid\nelement vertex %d\nproperty float x\n"
                     "property float y\nproperty float z\nelement face %d\n"
                     "property list uchar int vertex_indices\nend_header\n",
                     n * n, 2 * (n - 1) * (n - 1));
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                std::fprintf(out, "%g %g %g\n", i * 0.001, j * 0.001, 0.05 * std::sin(i * 0.01) * std::cos(j * 0.01));
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                const int v = j * n + i;
                std::fprintf(out, "3 %d %d %d\n3 %d %d %d\n", v, v + 1, v + n + 1, v, v + n + 1, v + n);
            }
        std::fclose(out);
        return paths[n] = path;
    }

    // An n × n range scan: a point for six cells of seven, then one line
    // per cell, "1" and the index of its point or "0" for a cell without.
    const std::string& scan(int n)
    {
        auto it = paths.find(-n);
        if (it != paths.end())
            return it->second;
        const std::string path =
            (boost::filesystem::temp_directory_path() / ("velmaris_bench_scan_" + std::to_string(n) + ".ply")).string();
        int points = 0;
        for (int c = 0; c < n * n; ++c)
            points += c % 7 != 0;
        std::FILE* out = std::fopen(path.c_str(), "w");
        std::fprintf(out,
                     "ply\nformat ascii 1.0\nobj_info generated range scan\nelement vertex %d\nproperty float x\n"
                     "property float y\nproperty float z\nelement range_grid %d\n"
                     "property list uchar int vertex_indices\nend_header\n",
                     points, n * n);
        for (int c = 0; c < n * n; ++c)
            if (c % 7 != 0)
                std::fprintf(out, "%g %g %g\n", -0.05 + (c % n) * 0.0003, 0.1 + (c / n) * 0.0003,
                             -0.03 + 0.01 * std::sin((c % n) * 0.02) * std::cos((c / n) * 0.03));
        for (int c = 0, k = 0; c < n * n; ++c)
            if (c % 7 != 0)
                std::fprintf(out, "1 %d\n", k++);
            else
                std::fprintf(out, "0\n");
        std::fclose(out);
        return paths[-n] = path;
    }

private:
    std::map<int, std::string> paths; // scans under their negated size
};

Grids grids;

// Kilobytes of a field of /proc/self/status; -1 when missing.
long long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(field), field) == 0)
            return std::stoll(line.substr(std::strlen(field)));
    return -1;
}

// Bytes of the streams and indices a scene holds.
double keptBytes(const boost::shared_ptr<velmaris::scene::SceneManager>& scene)
{
    std::vector<boost::shared_ptr<velmaris::scene::IGeometry>> geometries;
    scene->getGeometryManager()->getGeometries(geometries);
    double bytes = 0;
    for (const auto& geometry : geometries) {
        boost::shared_ptr<velmaris::scene::Mesh> mesh = boost::dynamic_pointer_cast<velmaris::scene::Mesh>(geometry);
        if (!mesh)
            continue;
        for (const auto& stream : mesh->getStreams())
            bytes += static_cast<double>(stream->data.size() * sizeof(float));
        for (unsigned int i = 0; i < mesh->getPrimitiveCount(); ++i)
            bytes += static_cast<double>(mesh->getPrimitive(i)->getIndexStream().size() * sizeof(unsigned int));
    }
    return bytes;
}

void loadIntoScene(benchmark::State& state, const std::string& path, unsigned threads)
{
    for (auto _ : state) {
        state.PauseTiming();
        boost::shared_ptr<velmaris::scene::SceneManager> scene = boost::make_shared<velmaris::scene::SceneManager>();
        state.ResumeTiming();
        velmaris::ply::PlyReader reader(path);
        reader.setThreadCount(threads);
        if (!reader.loadScene(scene))
            state.SkipWithError("load failed");
        state.PauseTiming();
        scene->stop();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));

    // One more load, untimed, for the peak memory over the host without it.
    boost::shared_ptr<velmaris::scene::SceneManager> scene = boost::make_shared<velmaris::scene::SceneManager>();
    ::malloc_trim(0); // what earlier loads freed would be counted as free room
    std::ofstream("/proc/self/clear_refs") << "5";
    const long long before = statusKilobytes("VmHWM:");
    velmaris::ply::PlyReader reader(path);
    reader.setThreadCount(threads);
    reader.loadScene(scene);
    const long long after = statusKilobytes("VmHWM:");
    state.counters["threads"] = threads;
    state.counters["peak_MB"] = static_cast<double>(after - before) / 1024.0;
    state.counters["file_MB"] = static_cast<double>(fileSize(path)) / (1 << 20);
    state.counters["data_MB"] = keptBytes(scene) / (1 << 20);
    scene->stop();
}

// The floor: map the file as the reader does and count its line ends.
void countLines(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        const int file = ::open(path.c_str(), O_RDONLY);
        struct stat st;
        ::fstat(file, &st);
        const std::size_t size = static_cast<std::size_t>(st.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
        ::madvise(map, size, MADV_SEQUENTIAL);
        const char* bytes = static_cast<const char*>(map);
        benchmark::DoNotOptimize(std::count(bytes, bytes + size, '\n'));
        ::munmap(map, size);
        ::close(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));
}

// Line ends of the mapped file counted by `threads` threads, a slice each.
std::size_t threadedLineCount(const std::string& path, unsigned threads)
{
    const int file = ::open(path.c_str(), O_RDONLY);
    struct stat st;
    ::fstat(file, &st);
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
    ::madvise(map, size, MADV_SEQUENTIAL);
    const char* bytes = static_cast<const char*>(map);
    std::vector<std::size_t> counts(threads, 0);
    const auto countSlice = [&](unsigned t) {
        const char* p = bytes + size * t / threads;
        const char* const end = bytes + size * (t + 1) / threads;
        std::size_t lines = 0;
        while (const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            ++lines;
            p = static_cast<const char*>(found) + 1;
        }
        counts[t] = lines;
    };
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back(countSlice, t);
    countSlice(0);
    for (std::thread& worker : workers)
        worker.join();
    ::munmap(map, size);
    ::close(file);
    std::size_t total = 0;
    for (std::size_t c : counts)
        total += c;
    return total;
}

void threadedFloor(benchmark::State& state, const std::string& path, unsigned threads)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(threadedLineCount(path, threads));
    state.counters["threads"] = threads;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));
}

// The mode of a fresh process: VELMARIS_PLY_FIRST_RUN=load|floor, with the
// file in VELMARIS_PLY_FIRST_FILE and the thread count in
// VELMARIS_PLY_FIRST_THREADS. Runs once before main and prints the
// nanoseconds it took.
const bool firstRun = [] {
    const char* mode = std::getenv("VELMARIS_PLY_FIRST_RUN");
    const char* file = std::getenv("VELMARIS_PLY_FIRST_FILE");
    const char* threads = std::getenv("VELMARIS_PLY_FIRST_THREADS");
    if (!mode || !file || !threads)
        return false;
    const unsigned count = static_cast<unsigned>(std::atoi(threads));
    const auto start = std::chrono::steady_clock::now();
    bool good = true;
    if (std::strcmp(mode, "load") == 0) {
        boost::shared_ptr<velmaris::scene::SceneManager> scene = boost::make_shared<velmaris::scene::SceneManager>();
        const auto opened = std::chrono::steady_clock::now();
        velmaris::ply::PlyReader reader(file);
        reader.setThreadCount(count);
        good = reader.loadScene(scene);
        const auto loaded = std::chrono::steady_clock::now();
        std::printf("%lld\n", good ? static_cast<long long>(std::chrono::nanoseconds(loaded - opened).count()) : -1LL);
    } else {
        benchmark::DoNotOptimize(threadedLineCount(file, count));
        const auto done = std::chrono::steady_clock::now();
        std::printf("%lld\n", static_cast<long long>(std::chrono::nanoseconds(done - start).count()));
    }
    std::fflush(stdout);
    std::_Exit(0);
}();

// Runs this program again in a fresh-process mode and returns the seconds
// it reported; negative on a failure.
double timeInFreshProcess(const char* mode, const std::string& path, unsigned threads)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], 1);
        ::close(pipe[0]);
        ::setenv("VELMARIS_PLY_FIRST_RUN", mode, 1);
        ::setenv("VELMARIS_PLY_FIRST_FILE", path.c_str(), 1);
        ::setenv("VELMARIS_PLY_FIRST_THREADS", std::to_string(threads).c_str(), 1);
        ::execl("/proc/self/exe", "velmaris_bench", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty())
        return -1;
    const long long nanoseconds = std::atoll(text.c_str());
    return nanoseconds < 0 ? -1 : static_cast<double>(nanoseconds) * 1e-9;
}

void firstLoad(benchmark::State& state, const char* mode, const std::string& path, unsigned threads)
{
    for (auto _ : state) {
        const double seconds = timeInFreshProcess(mode, path, threads);
        if (seconds < 0) {
            state.SkipWithError("the fresh process failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["threads"] = threads;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));
}

void assimpRead(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* result = importer.ReadFile(path, 0);
        if (!result || result->mNumMeshes == 0)
            state.SkipWithError("Assimp failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));
}

void BM_PlyReader_Bunny(benchmark::State& state) { loadIntoScene(state, bunny, static_cast<unsigned>(state.range(0))); }
void BM_LineCount_Bunny(benchmark::State& state) { countLines(state, bunny); }
void BM_Assimp_Bunny(benchmark::State& state) { assimpRead(state, bunny); }

// The parse alone, from the text in memory.
void BM_PlyParser_Bunny(benchmark::State& state)
{
    std::ifstream in(bunny, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        velmaris::ply::PlyData data;
        if (velmaris::ply::PlyParser::parse(text.data(), text.size(), data) != velmaris::ply::PlyParser::OK)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(data.positions.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_PlyReader_Grid(benchmark::State& state)
{
    loadIntoScene(state, grids.get(static_cast<int>(state.range(0))), static_cast<unsigned>(state.range(1)));
}
void BM_LineCount_Grid(benchmark::State& state) { countLines(state, grids.get(static_cast<int>(state.range(0)))); }
void BM_Assimp_Grid(benchmark::State& state) { assimpRead(state, grids.get(static_cast<int>(state.range(0)))); }
void BM_MemchrFloor_Grid(benchmark::State& state)
{
    threadedFloor(state, grids.get(static_cast<int>(state.range(0))), static_cast<unsigned>(state.range(1)));
}
void BM_PlyReader_FirstLoad_Grid(benchmark::State& state)
{
    firstLoad(state, "load", grids.get(static_cast<int>(state.range(0))), static_cast<unsigned>(state.range(1)));
}
void BM_MemchrFloor_FirstRun_Grid(benchmark::State& state)
{
    firstLoad(state, "floor", grids.get(static_cast<int>(state.range(0))), static_cast<unsigned>(state.range(1)));
}

void BM_PlyReader_Scan(benchmark::State& state)
{
    loadIntoScene(state, grids.scan(static_cast<int>(state.range(0))), static_cast<unsigned>(state.range(1)));
}
void BM_MemchrFloor_Scan(benchmark::State& state)
{
    threadedFloor(state, grids.scan(static_cast<int>(state.range(0))), static_cast<unsigned>(state.range(1)));
}

} // namespace

// Thread counts: 0 takes the host's hardware threads, 1 reads on one thread.
BENCHMARK(BM_PlyReader_Bunny)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Assimp_Bunny)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlyParser_Bunny)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineCount_Bunny)->Unit(benchmark::kMillisecond);
// n × n vertices: 62,500, 250,000 and 1,000,000; twice as many triangles.
BENCHMARK(BM_PlyReader_Grid)
    ->Args({250, 0})
    ->Args({500, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineCount_Grid)->Arg(1000)->Unit(benchmark::kMillisecond);
// The 2000 × 2000 grid (4,000,000 vertices, 8,000,000 triangles) and the
// threaded floor beside the reader at 1 and 15 threads.
BENCHMARK(BM_PlyReader_Grid)->Args({1000, 15})->Args({2000, 1})->Args({2000, 15})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrFloor_Grid)->Args({1000, 1})->Args({1000, 15})->Args({2000, 1})->Args({2000, 15})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlyReader_FirstLoad_Grid)->Args({1000, 15})->UseManualTime()->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrFloor_FirstRun_Grid)->Args({1000, 15})->UseManualTime()->Iterations(10)
    ->Unit(benchmark::kMillisecond);
// A range scan of 1500 × 1500 cells (1,928,571 points and 2,250,000
// skipped lines, about the size of the 1000 × 1000 grid).
BENCHMARK(BM_PlyReader_Scan)->Args({1500, 1})->Args({1500, 15})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrFloor_Scan)->Args({1500, 1})->Args({1500, 15})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Assimp_Grid)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
