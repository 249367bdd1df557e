// Generates the stand-in networks: the inpainting model packed as the password-protected
// archive the application downloads, with its digest setting (at build time, into the build's
// bundle), and the segmentation model fixture in the compiled-model folder layout. No weights
// come from anywhere: the networks are classical methods written as TorchScript.

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Zip/ZipWriter.h"
#include "Platform/Foundation/SHA256.h"
#include "tools/ArchivePassword.h"
#include "tools/InpaintingModel/InpaintingModelSource.h"

#include <torch/script.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

torch::jit::Module makeModel(const char* name, const char* source) {
    torch::jit::Module module(name);
    module.define(source);
    return module;
}

void saveModel(const char* name, const char* source, const fs::path& path) {
    makeModel(name, source).save(path.string());
}

// In memory rather than through a scratch file: builds in other folders run this at the same time.
std::vector<unsigned char> modelBytes(const char* name, const char* source) {
    std::ostringstream out;
    makeModel(name, source).save(out);
    const std::string bytes = out.str();
    return {bytes.begin(), bytes.end()};
}

// Writes <generated>/InpaintingModel: the archive and the setting that holds its digest.
int writeInpaintingArchive(const fs::path& resources, const fs::path& generated) {
    const std::string password = archivePassword(resources);
    const fs::path folder = generated / "InpaintingModel";
    fs::create_directories(folder);
    const fs::path archive = folder / "brellumMLDependencies.zip";
    {
        ZipWriter zip(archive.string());
        if (!zip.isOpen() || !zip.addDirectory("brellumMLDependencies/") ||
            !zip.addFile("brellumMLDependencies/inpaintingModel_v6_moptimized.pth",
                         modelBytes("InpaintingModel", InpaintingModelSource::kInpainting), password) ||
            !zip.close()) {
            std::fprintf(stderr, "cannot write %s\n", archive.c_str());
            return 1;
        }
    }
    const auto digest = sha256HexOfFile(archive.string());
    if (!digest) return 1;
    PropertyList::Dictionary settings;
    settings["InpaintingModelSHA256"] = PropertyList::Value(*digest);
    if (!PropertyList::writeFile(PropertyList::Value(settings), (folder / "InpaintingModelSettings.plist").string()))
        return 1;
    std::printf("wrote %s (sha256 %s)\n", archive.c_str(), digest->c_str());
    return 0;
}

int writeSegmentationFixture(const fs::path& fixtures) {
    const fs::path folder = fixtures / "u2netp.mlmodelc";
    fs::create_directories(folder);
    saveModel("u2netp", InpaintingModelSource::kSegmentation, folder / "model.pt");
    std::ofstream description(folder / "model.json");
    description << R"({
  "inputs": [{"name": "in_0", "type": "image", "width": 320, "height": 320, "pixelFormat": 32}],
  "outputs": [{"name": "out_p0", "type": "image"}, {"name": "out_p1", "type": "image"},
              {"name": "out_p2", "type": "image"}, {"name": "out_p3", "type": "image"},
              {"name": "out_p4", "type": "image"}, {"name": "out_p5", "type": "image"},
              {"name": "out_p6", "type": "image"}]
}
)";
    std::printf("wrote %s\n", folder.c_str());
    return description ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--fixtures") return writeSegmentationFixture(argv[2]);
    if (argc == 3 && std::string(argv[1]).rfind("--", 0) != 0) return writeInpaintingArchive(argv[1], argv[2]);
    std::fprintf(stderr,
                 "usage: InpaintingModelTool <Resources folder> <generated bundle folder>\n"
                 "       InpaintingModelTool --fixtures <folder>\n");
    return 2;
}
