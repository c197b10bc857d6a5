/*
 * Loads a 3D model with assimp and turns it into the scenario's scene file and DDS textures. Every
 * file assimp opens goes through GDAL's virtual file system, so a KMZ is read in place by pointing
 * assimp at the first COLLADA file inside it. The meshes are flattened into one frame and merged
 * per material. Their axes are turned from y up to z up, and their bounds are gathered into the
 * scene. Each material's diffuse texture, embedded or lying beside the model, is then read through
 * GDAL, encoded as DXT1 and written through the output folder before the material's mesh goes into
 * the scene file.
 */
#include "Models.h"

#include "Image.h"
#include "MeshData.h"

#include "vis/texture/DdsWriter.h"

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace tamov::import {

namespace {

// Files for assimp through GDAL's virtual file system: plain files and the insides of a KMZ
// (/vsizip/) alike, so that a model's textures and parts resolve next to it.
class VsiStream : public Assimp::IOStream {
public:
    explicit VsiStream(VSILFILE* file) : m_file(file) {}
    // The stream owns its file handle, and VsiSystem::Close deletes the stream, so each opened
    // file is closed once.
    ~VsiStream() override { VSIFCloseL(m_file); }
    size_t Read(void* buffer, size_t size, size_t count) override { return VSIFReadL(buffer, size, count, m_file); }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override
    {
        // Any origin other than SET or CUR is treated as END.
        const int whence = origin == aiOrigin_SET ? SEEK_SET : origin == aiOrigin_CUR ? SEEK_CUR : SEEK_END;
        return VSIFSeekL(m_file, offset, whence) == 0 ? aiReturn_SUCCESS : aiReturn_FAILURE;
    }
    size_t Tell() const override { return static_cast<size_t>(VSIFTellL(m_file)); }
    size_t FileSize() const override
    {
        // The read position is put back after seeking to the end, so the size can be asked for in
        // the middle of a read.
        const vsi_l_offset at = VSIFTellL(m_file);
        VSIFSeekL(m_file, 0, SEEK_END);
        const vsi_l_offset size = VSIFTellL(m_file);
        VSIFSeekL(m_file, at, SEEK_SET);
        return static_cast<size_t>(size);
    }
    void Flush() override {}

private:
    VSILFILE* m_file;
};

class VsiSystem : public Assimp::IOSystem {
public:
    bool Exists(const char* path) const override
    {
        VSIStatBufL stat;
        return VSIStatL(path, &stat) == 0;
    }
    // Virtual paths such as /vsizip/ use '/', so paths joined with this separator stay valid GDAL
    // paths.
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* path, const char* mode) override
    {
        // Any mode with w, a or + is refused: "rb" opens, while "wb" or "r+" get nullptr.
        if (std::string(mode).find_first_of("wa+") != std::string::npos)
            return nullptr;
        VSILFILE* f = VSIFOpenL(path, "rb");
        return f ? new VsiStream(f) : nullptr;
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }
};

// Used for case-insensitive extension checks; the unsigned char cast keeps std::tolower defined
// for bytes above 127.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The first COLLADA file inside a KMZ, as a /vsizip/ path; empty when there is none.
std::string colladaInside(const std::string& kmz)
{
    const std::string root = "/vsizip/" + kmz;
    // The list names entries relative to root, including those in subfolders. A match on
    // "models/House.DAE" gives "/vsizip/<kmz>/models/House.DAE", keeping the entry's own case.
    char** files = VSIReadDirRecursive(root.c_str());
    std::string found;
    for (int i = 0; files && files[i]; ++i)
        if (lower(files[i]).size() > 4 && lower(files[i]).substr(lower(files[i]).size() - 4) == ".dae") {
            found = root + "/" + files[i];
            break;
        }
    CSLDestroy(files);
    return found;
}

// An image file GDAL reads (plain or virtual path) as RGBA, scaled to powers of two up to 1024.
bool readImage(const std::string& path, Image& image)
{
    GDALDatasetH d = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!d)
        return false;
    const int w = GDALGetRasterXSize(d), h = GDALGetRasterYSize(d), bands = GDALGetRasterCount(d);
    // The smallest power of two not below n, capped at 1024: 300 gives 512, 1024 gives 1024, 3000
    // gives 1024, 0 or 1 gives 1.
    auto edge = [](int n) {
        unsigned int p = 1;
        while (p < static_cast<unsigned int>(n) && p < 1024)
            p *= 2;
        return p;
    };
    const unsigned int ew = edge(w), eh = edge(h);
    // Starts at 255, so channels that no band feeds, such as alpha for an RGB image, stay opaque.
    std::vector<unsigned char> planes(static_cast<std::size_t>(ew) * eh * 4, 255);
    bool ok = bands >= 1;
    for (int c = 0; ok && c < 4; ++c) {
        // With three or more bands, channel c reads band c+1 while it exists. With one or two
        // bands, band 1 feeds red, green and blue, and band 2, if present, feeds alpha. Zero means
        // the channel is skipped.
        const int band = bands >= 3 ? (c < bands ? c + 1 : 0) : (c < 3 ? 1 : (bands == 2 ? 2 : 0));
        if (!band)
            continue;
        // GDAL resamples the whole w x h raster into ew x eh. A pixel spacing of 4 and a line
        // spacing of ew*4 put each band into its own channel of interleaved RGBA.
        ok = GDALRasterIO(GDALGetRasterBand(d, band), GF_Read, 0, 0, w, h, planes.data() + c, static_cast<int>(ew),
                          static_cast<int>(eh), GDT_Byte, 4, static_cast<int>(ew) * 4) == CE_None;
    }
    // Closed before ok is checked, so the dataset is released on failure too.
    GDALClose(d);
    if (!ok)
        return false;
    image = Image(ew, eh);
    for (unsigned int y = 0; y < eh; ++y)
        for (unsigned int x = 0; x < ew; ++x) {
            const unsigned char* p = &planes[(static_cast<std::size_t>(y) * ew + x) * 4];
            image.set(static_cast<int>(x), static_cast<int>(y), glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f);
        }
    return true;
}

// Keeps the trailing slash so that a relative texture name can be appended directly; with no slash
// the name stays as it is.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

bool LoadModel(const std::string& path, const std::string& name, OutputFolder& out, const std::string& data,
               ModelScene& scene, std::string& error)
{
    std::string file = path;
    if (lower(path).size() > 4 && lower(path).substr(lower(path).size() - 4) == ".kmz") {
        file = colladaInside(path);
        if (file.empty()) {
            error = path + ": no COLLADA model (.dae) inside";
            return false;
        }
    }
    Assimp::Importer importer;
    // Routes the model and every file it references through GDAL, including files inside a zip.
    importer.SetIOHandler(new VsiSystem);
    // PreTransformVertices bakes node transforms into the vertices, and SortByPType splits meshes
    // by primitive type, so the triangle test below picks whole meshes.
    const aiScene* model = importer.ReadFile(file, aiProcess_Triangulate | aiProcess_PreTransformVertices |
                                                       aiProcess_GenSmoothNormals | aiProcess_SortByPType |
                                                       aiProcess_FlipUVs | aiProcess_JoinIdenticalVertices);
    if (!model || !model->mRootNode || model->mNumMeshes == 0) {
        error = path + ": " + (model ? std::string("no meshes in it") : std::string(importer.GetErrorString()));
        return false;
    }

    // One mesh per material, in material order; assimp's axes are y up, the scene's z up.
    std::map<unsigned int, std::unique_ptr<MeshData>> meshes;
    bool first = true;
    for (unsigned int m = 0; m < model->mNumMeshes; ++m) {
        const aiMesh* mesh = model->mMeshes[m];
        if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || !mesh->HasNormals())
            continue;
        // Meshes are keyed by material index, so meshes that share a material merge into one.
        // std::map then yields them in ascending index.
        auto& target = meshes[mesh->mMaterialIndex];
        if (!target)
            target = std::make_unique<MeshData>(MeshData::Normals | MeshData::Uvs);
        // Offsets this mesh's indices past the vertices already merged: with 120 there, face
        // (0,1,2) becomes (120,121,122).
        const std::uint32_t base = target->vertexCount();
        for (unsigned int v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D& p = mesh->mVertices[v];
            const aiVector3D& n = mesh->mNormals[v];
            // (x, y, z) maps to (x, -z, y): assimp's +y becomes +z and +z becomes -y. This is a
            // rotation, so winding is kept. Normals map the same way.
            const glm::vec3 at(p.x, -p.z, p.y);
            const glm::vec2 uv = mesh->HasTextureCoords(0)
                                     ? glm::vec2(mesh->mTextureCoords[0][v].x, mesh->mTextureCoords[0][v].y)
                                     : glm::vec2(0.0f);
            target->vertex(at, glm::vec3(n.x, -n.z, n.y), uv);
            scene.min = first ? at : glm::min(scene.min, at);
            scene.max = first ? at : glm::max(scene.max, at);
            first = false;
        }
        for (unsigned int f = 0; f < mesh->mNumFaces; ++f)
            if (mesh->mFaces[f].mNumIndices == 3)
                target->triangle(base + mesh->mFaces[f].mIndices[0], base + mesh->mFaces[f].mIndices[1],
                                 base + mesh->mFaces[f].mIndices[2]);
    }
    // first is still true when the kept meshes had no vertices, so the bounds were never set.
    if (meshes.empty() || first) {
        error = path + ": no triangles in it";
        return false;
    }
    const glm::vec3 size = scene.max - scene.min;
    // Summing the extents catches any NaN or infinity in one test. A box of 25000 units along any
    // axis is refused.
    if (!std::isfinite(size.x + size.y + size.z) || std::max({size.x, size.y, size.z}) > 20000.0f) {
        error = path + ": its size is not that of a model (over 20 km or not finite)";
        return false;
    }

    for (const auto& [index, mesh] : meshes) {
        const aiMaterial* material = model->mMaterials[index];
        aiColor4D diffuse(1.0f, 1.0f, 1.0f, 1.0f);
        // The colour stays white when the material has no diffuse colour, and alpha is always
        // forced to 1.
        material->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
        glm::vec4 colour(diffuse.r, diffuse.g, diffuse.b, 1.0f);
        std::string texture;
        aiString source;
        if (material->GetTexture(aiTextureType_DIFFUSE, 0, &source) == AI_SUCCESS) {
            Image image;
            std::string where;
            // A height of 0 means pcData holds a compressed image file of mWidth bytes. It is
            // exposed as a /vsimem/ file so GDAL can decode it. With FALSE, GDAL does not take the
            // buffer, and closing the handle at once leaves the file in place until it is
            // unlinked.
            if (const aiTexture* embedded = model->GetEmbeddedTexture(source.C_Str());
                embedded && embedded->mHeight == 0) {
                where = "/vsimem/tamo-model-texture-" + name;
                VSIFCloseL(VSIFileFromMemBuffer(where.c_str(), reinterpret_cast<GByte*>(embedded->pcData),
                                                embedded->mWidth, FALSE));
            } else {
                where = source.C_Str()[0] == '/' ? source.C_Str() : folderOf(file) + source.C_Str();
            }
            const bool read = readImage(where, image);
            // The memory file is removed whether or not the read worked.
            if (where.rfind("/vsimem/", 0) == 0)
                VSIUnlink(where.c_str());
            if (read) {
                // Numbered per scene: the third texture of "tower" is "tower_2.dds", written under
                // data.
                texture = name + "_" + std::to_string(scene.textures++) + ".dds";
                out.write(data + texture,
                          DdsWriter::Encode(DdsWriter::Dxt1, image.width(), image.height(), {image.rgba()}));
                colour = glm::vec4(1.0f);
            } else {
                // A texture that cannot be read only counts as missing; the mesh keeps its diffuse
                // colour.
                ++scene.missingTextures;
            }
        }
        mesh->write(scene.file, texture, colour);
    }
    return true;
}

} // namespace tamov::import
