/*
 * Loads a PLY data file, saves the scene again with the writer, and checks that the copy holds the
 * same positions, normals and faces as the first load. The copy is read twice, once with the
 * project's own reader and once with Assimp, so an error that our writer and reader share can
 * still show up. Both paths reduce their result to the same plain struct, which lets one set of
 * comparisons serve for both.
 */
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <boost/make_shared.hpp>

#include "ply/PlyReader.h"
#include "ply/PlyWriter.h"
#include "scene/geometry/GeometryManager.h"
#include "scene/geometry/IMeshPrimitive.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/PolygonMeshPrimitive.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"
#include "support/DataDir.h"
#include "support/TempPath.h"

using namespace velmaris::scene;
using velmaris::ply::PlyReader;
using velmaris::ply::PlyWriter;

namespace {

// What a file holds once loaded: the positions, the normals (when there are
// any) and the faces as lists of vertex indices.
struct Loaded {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::vector<unsigned int>> faces;
};

// Returns a pointer into the mesh's own stream, not a copy, so it must not outlive that stream.
// The first mapping with the wanted semantic and a non-null stream wins.
const std::vector<float>* vertexStream(const Mesh& mesh, StreamSemantic semantic)
{
    for (const StreamMapping& mapping : mesh.getVertices()) {
        if (mapping.semantic == semantic && mapping.stream)
            return &mapping.stream->data;
    }
    return nullptr;
}

Loaded fromScene(const boost::shared_ptr<SceneManager>& scene)
{
    Loaded out;
    std::vector<boost::shared_ptr<IGeometry>> geometries;
    scene->getGeometryManager()->getGeometries(geometries);
    // EXPECT rather than ASSERT, because the fatal form can't be used in a function that returns a
    // value; the empty case is therefore handled by hand below.
    EXPECT_EQ(geometries.size(), 1u);
    boost::shared_ptr<Mesh> mesh = geometries.empty() ? boost::shared_ptr<Mesh>()
                                                      : boost::dynamic_pointer_cast<Mesh>(geometries[0]);
    if (!mesh)
        return out;
    if (const std::vector<float>* positions = vertexStream(*mesh, POSITION))
        out.positions = *positions;
    if (const std::vector<float>* normals = vertexStream(*mesh, NORMAL))
        out.normals = *normals;
    for (unsigned int p = 0; p < mesh->getPrimitiveCount(); ++p) {
        boost::shared_ptr<IMeshPrimitive> primitive = mesh->getPrimitive(p);
        const std::vector<unsigned int>& indices = primitive->getIndexStream();
        if (primitive->getType() == IMeshPrimitive::TRIANGLES) {
            // An incomplete triple at the end is dropped: 7 indices give faces at 0 and 3, and the
            // last index is ignored.
            for (std::size_t t = 0; t + 3 <= indices.size(); t += 3)
                out.faces.push_back({indices[t], indices[t + 1], indices[t + 2]});
        } else if (boost::shared_ptr<PolygonMeshPrimitive> polygons =
                       boost::dynamic_pointer_cast<PolygonMeshPrimitive>(primitive)) {
            // The stream holds pairs of corner count and first position in the index stream. With
            // 4, 0, 3, 4 the first face takes indices 0 to 3 and the second 4 to 6.
            const std::vector<std::uint32_t>& pairs = polygons->getPolygonStream();
            for (std::size_t k = 0; k + 1 < pairs.size(); k += 2)
                out.faces.emplace_back(indices.begin() + pairs[k + 1], indices.begin() + pairs[k + 1] + pairs[k]);
        }
    }
    return out;
}

Loaded withOurReader(const std::string& path)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    PlyReader reader(path);
    EXPECT_TRUE(reader.loadScene(scene)) << path;
    return fromScene(scene);
}

Loaded withAssimp(const std::string& path)
{
    Loaded out;
    Assimp::Importer importer;
    // Flags of 0 ask for no post-processing, so polygons are not triangulated. The importer owns
    // the scene, hence the copying into the result before it goes out of scope.
    const aiScene* scene = importer.ReadFile(path, 0);
    EXPECT_TRUE(scene) << importer.GetErrorString();
    if (!scene)
        return out;
    EXPECT_EQ(scene->mNumMeshes, 1u);
    for (unsigned int m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        for (unsigned int i = 0; i < mesh->mNumVertices; ++i) {
            const aiVector3D& p = mesh->mVertices[i];
            out.positions.insert(out.positions.end(), {p.x, p.y, p.z});
            if (mesh->HasNormals()) {
                const aiVector3D& n = mesh->mNormals[i];
                out.normals.insert(out.normals.end(), {n.x, n.y, n.z});
            }
        }
        for (unsigned int f = 0; f < mesh->mNumFaces; ++f)
            out.faces.emplace_back(mesh->mFaces[f].mIndices, mesh->mFaces[f].mIndices + mesh->mFaces[f].mNumIndices);
    }
    return out;
}

// Five decimals are written: a value comes back within half a unit of the
// fifth decimal, plus the float's own rounding.
void expectSameValues(const std::vector<float>& expected, const std::vector<float>& actual, const std::string& what)
{
    // A size mismatch leaves only this helper, which keeps the indexing below in range; the
    // calling test carries on.
    ASSERT_EQ(expected.size(), actual.size()) << what;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // For an expected value of 100 this allows about 5.3e-5, most of it from the relative
        // part.
        const float tolerance = 5e-6f + 4.0f * std::numeric_limits<float>::epsilon() * std::fabs(expected[i]);
        // The negated comparison also counts NaN as wrong. Only the first five mismatches are
        // printed, but all are counted.
        if (!(std::fabs(expected[i] - actual[i]) <= tolerance) && wrong++ < 5)
            ADD_FAILURE() << what << " value " << i << ": " << expected[i] << " came back as " << actual[i];
    }
    EXPECT_EQ(wrong, 0u) << what;
}

class PlyWriterRoundTrip : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(PlyWriterRoundTrip, SavedFileLoadsAgainWithBothReaders)
{
    VELMARIS_REQUIRE_DATA_DIR();
    const std::string source = velmaris::testing::plyDataFile(GetParam());
    const std::string saved = velmaris::testing::tempPath(std::string("roundtrip_") + GetParam());

    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    {
        PlyReader reader(source);
        ASSERT_TRUE(reader.loadScene(scene));
    }
    // Copied out before saving, so the expected values don't depend on what the scene holds
    // afterwards.
    const Loaded original = fromScene(scene);
    // Without these checks, two empty results would compare as equal.
    ASSERT_FALSE(original.positions.empty());
    ASSERT_FALSE(original.faces.empty());
    {
        // The scope destroys the writer before the saved file is opened for reading.
        PlyWriter writer(saved);
        ASSERT_TRUE(writer.saveScene(scene));
    }

    const Loaded ours = withOurReader(saved);
    expectSameValues(original.positions, ours.positions, "positions (our reader)");
    expectSameValues(original.normals, ours.normals, "normals (our reader)");
    // Faces must match exactly, including their order and the corner each one starts from.
    EXPECT_EQ(original.faces, ours.faces);

    const Loaded assimp = withAssimp(saved);
    expectSameValues(original.positions, assimp.positions, "positions (Assimp)");
    expectSameValues(original.normals, assimp.normals, "normals (Assimp)");
    EXPECT_EQ(original.faces, assimp.faces);
    std::remove(saved.c_str());
}

INSTANTIATE_TEST_SUITE_P(DataFiles, PlyWriterRoundTrip,
                         ::testing::Values("bun_zipper.ply", "bun_zipper_res4.ply", "icosahedron_ascii.ply",
                                           "platonic_shelf_ascii.ply", "sofa_ascii.ply"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // sofa_ascii.ply becomes sofa_ascii_ply.
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });
