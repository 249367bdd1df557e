// Generates the stand-in networks: the inpainting model packed as the password-protected
// archive the application downloads, with its digest setting, and the segmentation model
// fixture in the compiled-model folder layout. No weights come from anywhere: the networks
// are classical methods written as TorchScript.

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Zip/ZipWriter.h"
#include "Platform/Foundation/SHA256.h"
#include "tools/InpaintingModel/InpaintingModelSource.h"

#include <torch/script.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string archivePassword(const fs::path& resources) {
    if (const char* value = std::getenv("BRELLUM_ARCHIVE_PASSWORD"); value && *value) return value;
    if (auto settings = PropertyList::readFile((resources / "ArchiveSettings.plist").string()))
        if (const auto* value = settings->find("ArchivePassword"); value && value->string()) return *value->string();
    std::fprintf(stderr, "no archive password: set BRELLUM_ARCHIVE_PASSWORD or Resources/ArchiveSettings.plist\n");
    std::exit(1);
}

void saveModel(const char* name, const char* source, const fs::path& path) {
    torch::jit::Module module(name);
    module.define(source);
    module.save(path.string());
}

int writeInpaintingArchive(const fs::path& resources) {
    const fs::path folder = resources / "InpaintingModel";
    fs::create_directories(folder);
    const fs::path model = fs::temp_directory_path() / "inpaintingModel_v6_moptimized.pth";
    saveModel("InpaintingModel", InpaintingModelSource::kInpainting, model);

    const fs::path archive = folder / "brellumMLDependencies.zip";
    {
        ZipWriter zip(archive.string());
        if (!zip.isOpen() || !zip.addDirectory("brellumMLDependencies/") ||
            !zip.addFile("brellumMLDependencies/inpaintingModel_v6_moptimized.pth", readBytes(model),
                         archivePassword(resources)) ||
            !zip.close()) {
            std::fprintf(stderr, "cannot write %s\n", archive.c_str());
            return 1;
        }
    }
    fs::remove(model);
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
    fs::path resources, fixtures;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--resources") resources = argv[i + 1];
        else if (option == "--fixtures") fixtures = argv[i + 1];
    }
    if (resources.empty() && fixtures.empty()) {
        std::fprintf(stderr, "usage: InpaintingModelTool [--resources <Resources>] [--fixtures <folder>]\n");
        return 2;
    }
    if (!resources.empty() && writeInpaintingArchive(resources) != 0) return 1;
    if (!fixtures.empty() && writeSegmentationFixture(fixtures) != 0) return 1;
    return 0;
}
