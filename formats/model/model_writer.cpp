#include "formats/model/model_writer.h"

#include <sstream>

#include "base/io/utf8_fstream.h"
#include "base/io/zip_writer.h"
#include "image/io/image_format.h"
#include "image/io/image_info.h"

namespace omb {

bool addMemoryFile(FileMap& files, const std::string& name, const std::string& contents)
{
    return files.emplace(name, contents).second;
}

ModelWriter::~ModelWriter() = default;

int ModelWriter::supportedFeatures() const
{
    return 0;
}

bool ModelWriter::write(const Model& /*model*/, const WriteTarget& /*target*/, const std::string& /*path*/,
                        const ProgressCallback& /*progress*/)
{
    return false;
}

bool ModelWriter::writeToMemory(const Model& model, FileMap* files, const std::string& name,
                                const ProgressCallback& progress)
{
    WriteTarget target;
    target.files = files;
    return write(model, target, name, progress);
}

bool ModelWriter::writeEntry(const Model& model, ZipWriter* archive, const std::string& name,
                             const ProgressCallback& progress)
{
    WriteTarget target;
    target.archive = archive;
    return write(model, target, name, progress);
}

bool ModelWriter::writeFile(const Model& model, const std::string& path, const ProgressCallback& progress)
{
    return write(model, WriteTarget{}, path, progress);
}

std::string pathWithoutExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t sep = path.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path;
    return path.substr(0, dot);
}

namespace {

// The page as a file of the format: the stored bytes when they already are
// one and either alpha is kept or the page has none (re-encoding would only
// lose quality), else decoded, without alpha unless kept, and encoded.
ImageBlob convertPage(const ImageBlob& blob, bool keepAlpha, ImageFormat format)
{
    if (detectImageFormatOfBlob(blob) == format) {
        if (keepAlpha) return blob;
        const ImageInfo info = readImageInfoOfBlob(blob);
        if (info.channels != 0 && !info.channelLayout().has(ChannelAlpha)) return blob;
    }
    any_image image = decodeImageBlob(blob);
    ChannelLayout layout = image.channelLayout();
    if (!keepAlpha && layout.has(ChannelAlpha)) {
        layout.removeAlpha();
        image = decodeImageBlob(blob, layout);
    }
    if (image.empty()) return ImageBlob{};
    return blobFromImage(image, format);
}

} // namespace

std::string ModelWriter::textureFileName(const std::string& path, uint64_t page, int type) const
{
    const std::string extension = imageFormatExtension(ImageFormat(textureFormat));
    if (extension.empty()) return "";
    std::string name = pathWithoutExtension(path);
    if (type == Model::NormalMap) name += "_normal";
    if (type == Model::OcclusionMap) name += "_occlusion";
    if (type == Model::DisplacementMap) name += "_displacement";
    if (saveUdim)
        name += "." + std::to_string(page + 1001);
    else if (page != 0)
        name += pageSeparator + std::to_string(page);
    return name + extension;
}

std::string ModelWriter::fileName(const std::string& path)
{
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

bool ModelWriter::writeTextures(const Model& model, const WriteTarget& target, const std::string& path,
                                const ProgressCallback& progress)
{
    std::vector<int> types;
    const int features = supportedFeatures();
    if (model.hasTexture(Model::DiffuseMap)) types.push_back(Model::DiffuseMap);
    if ((features & FeatureNormalMap) && model.hasTexture(Model::NormalMap)) types.push_back(Model::NormalMap);
    if ((features & FeatureOcclusionMap) && model.hasTexture(Model::OcclusionMap))
        types.push_back(Model::OcclusionMap);
    if ((features & FeatureDisplacementMap) && model.hasTexture(Model::DisplacementMap))
        types.push_back(Model::DisplacementMap);
    const double n = double(types.size());
    for (size_t d = 0; d < types.size(); ++d) {
        const ProgressAdaptor part(progress, double(d) * 100 / n, double(d + 1) * 100 / n);
        if (!writeTexturePages(model, types[d], target, path, part)) return false;
    }
    return true;
}

bool ModelWriter::writeTexturePages(const Model& model, int type, const WriteTarget& target, const std::string& path,
                                    const ProgressCallback& progress)
{
    const std::set<uint64_t> pages = model.texturePages(Model::TextureType(type));
    if (pages.empty()) return true;
    size_t i = 0;
    for (uint64_t page : pages) {
        progress.progress(double(i++) * 100 / double(pages.size()));
        const std::string name = textureFileName(path, page, type);
        if (name.empty()) continue;
        if (!writeTexturePage(model, type, page, target, name)) return false;
    }
    progress.progress(100);
    return true;
}

bool ModelWriter::writeTexturePage(const Model& model, int type, uint64_t page, const WriteTarget& target,
                                   const std::string& name)
{
    const ImageBlob stored = model.textureImage(page, Model::TextureType(type));
    if (blobIsEmpty(stored)) return false;
    const ImageFormat format = imageFormatFromPath(name);
    if (format == ImageFormatNone) return false;
    const ImageBlob blob = convertPage(stored, saveAlpha, format);
    if (blobIsEmpty(blob)) return false;
    const std::string bytes = blobToString(blob);
    if (target.archive) {
        target.archive->writeFile(name, bytes, true);
        return true;
    }
    if (target.files) return addMemoryFile(*target.files, name, bytes);
    utf8::writeTextFile(name, bytes);
    return true;
}

bool ModelWriter::canWritePolygons(const Model& model, int faceSize)
{
    if (faceSize < 3) return false;
    if (faceSize == 3) return true;
    const MeshPtr mesh = model.mesh();
    if (!mesh || mesh->faces.empty()) return false;
    const bool uv = mesh->hasUV();
    const size_t k = size_t(faceSize - 2);
    const size_t count = mesh->faces.size();
    if (count % k != 0) return false;
    for (size_t g = 0; g < count; g += k) {
        for (size_t j = g + 1; j < g + k; ++j) {
            const MeshFace& a = mesh->faces[j - 1];
            const MeshFace& b = mesh->faces[j];
            if (b.v[0] != a.v[0] || b.v[1] != a.v[2]) return false;
            if (uv) {
                const MeshTexFace& ta = mesh->texFaces[j - 1];
                const MeshTexFace& tb = mesh->texFaces[j];
                if (tb.t[0] != ta.t[0] || tb.t[1] != ta.t[2] || tb.page != ta.page) return false;
            }
        }
    }
    return true;
}

std::pair<int, int> ModelWriter::udimTile(int page)
{
    if (page <= 0) return {0, 0};
    return {page % 10, page / 10};
}

} // namespace omb
