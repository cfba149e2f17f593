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
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

private:
    std::map<int, std::string> paths;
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
BENCHMARK(BM_Assimp_Grid)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
