// Writes the seed corpus of every fuzz target: small valid files of each kind, made by
// the project's own writers. Run from the source tree: MakeFuzzSeeds <repository root>.
#include "Platform/CoreGraphics/CGImageCodec.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Network/ResumeData.h"
#include "Platform/Zip/ZipWriter.h"
#include "tests/Support/PictureFiles.h"
#include "tests/Support/ProfiledPictures.h"

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Set once by main before the seed functions run. Both write overloads resolve against it, so a
// seed function called earlier would write relative to the current directory.
fs::path corpus;

// Puts one seed at corpus/target/name. The folder is made on demand and a file of the same name is
// truncated, so a second run refreshes the seeds, while files under other names, such as past
// findings kept beside them, stay.
void write(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path folder = corpus / target;
    fs::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The string's own length decides what is written, so embedded zero bytes survive and no
// terminator is added. The json_response seeds depend on this.
void write(const std::string& target, const std::string& name, const std::string& text) {
    write(target, name, Bytes(text.begin(), text.end()));
}

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty vector,
// because both iterators are then at the end.
Bytes readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The seed keeps the resource's own file name, so two resources with the same name copied to one
// target would overwrite each other.
void copyResource(const std::string& target, const fs::path& path) { write(target, path.filename().string(), readFile(path)); }

// Every archive is built at the same temporary path, read back as bytes and stored in the corpus,
// because the writer is given a path rather than a buffer.
void zipSeeds() {
    const fs::path scratch = fs::temp_directory_path() / "brellum-seed.zip";
    auto make = [&](const std::string& name, auto fill) {
        {
            // The inner scope ends the writer's life before the archive is read back. No closing
            // call is made here, so reading while it still exists could catch an unfinished file.
            ZipWriter writer(scratch.string());
            fill(writer);
        }
        write("zip", name, readFile(scratch));
        // Removed after each archive, so the next one starts without the previous file at that
        // path.
        fs::remove(scratch);
    };
    make("plain.zip", [](ZipWriter& w) { w.addFile("picture.txt", std::string("a picture\n")); });
    // The password must stay equal to the one FuzzZipExtractor passes. With a different one, its
    // run with a password would no longer get through to this entry's contents.
    make("encrypted.zip", [](ZipWriter& w) { w.addFile("front.png", std::string(300, 'x'), std::string("fuzz-secret")); });
    // One archive mixes a folder entry, an unencrypted file and an encrypted one, so extraction
    // without the password meets both kinds in a single run.
    make("folders.zip", [](ZipWriter& w) {
        w.addDirectory("Frames/");
        w.addFile("Frames/thumb.png", std::string("thumb"));
        w.addFile("Frames/asset.png", std::string(200, 'a'), std::string("fuzz-secret"));
    });
    make("empty.zip", [](ZipWriter&) {});
}

void propertyListSeeds(const fs::path& root) {
    for (const char* name : {"Info.plist", "RemoteConfigDefaults.plist", "ArchiveSettings.plist"})
        copyResource("plist", root / "Resources" / name);
    // One entry for each kind of value, with an array of mixed types. The date has half a second
    // on purpose: XML dates keep whole seconds, so this value cannot pass through writeXML
    // unchanged.
    PropertyList::Dictionary dict{{"flag", PropertyList::Value(true)},
                                  {"count", PropertyList::Value(std::int64_t(42))},
                                  {"ratio", PropertyList::Value(0.25)},
                                  {"name", PropertyList::Value("Brellum")},
                                  {"when", PropertyList::Value(PropertyList::Date{86400.5})},
                                  {"bytes", PropertyList::Value(Data::fromString("\x01\x02\x03"))},
                                  {"list", PropertyList::Value(PropertyList::Array{1, "two", 3.0})}};
    const Data xml = PropertyList::writeXML(PropertyList::Value(dict));
    write("plist", "values.xml.plist", xml.bytes());
    // The same tree in the binary form, through libplist's writer.
    plist_t tree = nullptr;
    // The tree is parsed from the XML just written, not from dict, so the binary seed carries the
    // date as already reduced to whole seconds.
    plist_from_xml(reinterpret_cast<const char*>(xml.data()), static_cast<uint32_t>(xml.size()), &tree);
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(tree, &binary, &length);
    // The binary form may contain zero bytes, so its end comes from length and not from a
    // terminator.
    write("plist", "values.binary.plist", Bytes(binary, binary + length));
    // The buffer and the tree belong to the caller. The seed has its own copy by now, so both can
    // be released.
    std::free(binary);
    plist_free(tree);
}

void jsonSeeds(const fs::path& root) {
    copyResource("database", root / "Resources/Catalogue/catalogue.json");
    // Assets appears once as a list and once as an object with keys. The entries include a null, a
    // category named "..", a URL with spaces and a file URL.
    write("database", "records.json", std::string(R"({"Spiral":{"Assets":[{"categoryName":"Spiral","contentUrl":"https://example.invalid/a/Gold Swirl 3.zip"},null,{"categoryName":"..","contentUrl":"x"}]},"Portrait":{"Assets":{"b":{"categoryName":"Frames","contentUrl":"file:///tmp/portraitAsset_7.zip"}}}})"));
    copyResource("remote_config", root / "Resources/Catalogue/remote-config.json");
    // One key for each JSON type. The last number is 2^64 − 1, which fits an unsigned 64-bit
    // integer but not a signed one.
    write("remote_config", "mixed.json", std::string(R"({"a":"text","b":0.25,"c":true,"d":[1,2],"e":{"f":null},"g":18446744073709551615})"));
    copyResource("model_description", root / "tests/Inference/fixtures/u2netp.mlmodelc/model.json");
    write("model_description", "multiarray.json", std::string(R"({"inputs":[{"name":"x","type":"multiArray"}],"outputs":[{"name":"y","type":"image","width":8,"height":8,"pixelFormat":1111970369}]})"));
    // The HTTP reader's first byte picks the status and the content type.
    write("json_response", "object.bin", std::string(1, '\0') + R"({"items":[1,2,3],"next":null})");
    write("json_response", "text-json.bin", std::string(1, '\1') + R"(["a", 1.5e3])");
    // Only the selecting byte, so the body behind it is empty.
    write("json_response", "empty.bin", std::string(1, '\0'));
}

// The seed comes from ResumeData's own encoder, so it follows any change of the format once the
// seeds are written again. The quotes inside etag are part of the value, as HTTP writes entity
// tags.
void resumeSeeds() {
    ResumeData data;
    data.url = "http://127.0.0.1:8080/Archives/Basic_2.jpg.zip";
    data.partialFile = "/tmp/brellum/download-1.part";
    data.offset = 65536;
    data.etag = "\"abc\"";
    data.lastModified = "Wed, 21 Oct 2015 07:28:00 GMT";
    write("resume_data", "resume.json", data.encoded().bytes());
}

// The order matters for the first JPEG seeds: one buffer is written as it is, then with the
// orientation inserted, then with the movie appended.
void pictureSeeds() {
    // 12 x 8, a different colour per quarter, with a translucent corner.
    std::vector<std::uint8_t> pixels(12 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            // Rows are packed without padding, four bytes a pixel: x = 5, y = 1 starts at (1 * 12
            // + 5) * 4 = 68.
            std::uint8_t* p = &pixels[(y * 12 + x) * 4];
            p[0] = x < 6 ? 200 : 20;
            p[1] = y < 4 ? 180 : 40;
            p[2] = 90;
            p[3] = x < 2 && y < 2 ? 128 : 255;
            // Colours are stored multiplied by alpha. 128 of 255 is about half, so the corner's
            // 200, 180, 90 becomes 100, 90, 45.
            if (p[3] != 255) p[0] = p[0] / 2, p[1] = p[1] / 2, p[2] = p[2] / 2;
        }
    const CGImageRef image = CGImage::create(12, 8, std::move(pixels));
    write("picture", "quarters.png", *CGImageCodec::encodePNG(*image));
    Bytes jpeg = *CGImageCodec::encodeJPEG(*image, 0.8);
    write("picture", "quarters.jpg", jpeg);
    // The same with an EXIF orientation (6: turned right).
    const Bytes app1{0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,
                     0x01, 0x00, 0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 6, 0x00, 0x00, 0x00,
                     0x00, 0x00, 0x00, 0x00};
    // Inserted right behind the two-byte start marker. The segment's length field, 0x0022 = 34,
    // counts itself and the payload but not the FF E1 marker, which makes 36 bytes in all. A
    // change to the payload needs a new length.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    write("picture", "quarters-rotated.jpg", jpeg);
    // What may follow a JPEG's end marker: a motion photo's video.
    const Bytes movie{0, 0, 0, 16, 'f', 't', 'y', 'p', 'm', 'p', '4', '2', 0, 0, 0, 0, 0xFF, 0xD8, 0xFF};
    // A 16-byte ftyp box, then FF D8 FF, the bytes a JPEG begins with, so a reader that goes on
    // past the end marker meets what looks like another picture.
    jpeg.insert(jpeg.end(), movie.begin(), movie.end());
    write("picture", "quarters-rotated-with-movie.jpg", jpeg);
    // Every other format the decoder accepts.
    using PictureFiles::PNGKind;
    write("picture", "progressive.jpg", PictureFiles::jpeg(16, 12, 1, true));
    // A few hundred bytes whose frame claims 40,000 × 40,000: the scans cannot fill it.
    for (const bool progressive : {false, true}) {
        Bytes bomb = PictureFiles::jpeg(16, 12, 1, progressive);
        // Walks the segments from behind the start marker. The big-endian length counts its own
        // two bytes but not the marker, hence the extra 2. The bound keeps at + 8, the last byte
        // patched below, inside the file.
        for (std::size_t at = 2; at + 9 <= bomb.size(); at += 2 + ((bomb[at + 2] << 8) | bomb[at + 3])) {
            // C0 is the baseline frame header and C2 the progressive one; other segments are
            // stepped over.
            if (bomb[at + 1] != 0xC0 && bomb[at + 1] != 0xC2) continue;
            // Height is at offsets 5 and 6, width at 7 and 8, high byte first: 0x9C40 = 40,000.
            bomb[at + 5] = bomb[at + 7] = 0x9C, bomb[at + 6] = bomb[at + 8] = 0x40;
            break;
        }
        write("picture", progressive ? "bomb-progressive.jpg" : "bomb.jpg", bomb);
    }
    write("picture", "cmyk.jpg", PictureFiles::jpeg(16, 12, 1, false, true));
    write("picture", "grey.png", PictureFiles::png(10, 6, PNGKind::grey8));
    write("picture", "deep.png", PictureFiles::png(10, 6, PNGKind::rgb16));
    write("picture", "palette.png", PictureFiles::png(10, 6, PNGKind::palette));
    write("picture", "rotated.tiff", PictureFiles::tiff(12, 8, 6));
    write("picture", "picture.webp", PictureFiles::webp(12, 8));
    write("picture", "frames.gif", PictureFiles::gif(12, 8));
    write("picture", "picture.bmp", PictureFiles::bmp(12, 8, PictureFiles::BMPKind::rgb24));
    write("picture", "os2-core.bmp", PictureFiles::bmp(12, 8, PictureFiles::BMPKind::os2Core24));
    // The helper may come back without a picture; the seed is then left out and the run goes on.
    if (auto heic = PictureFiles::heic(64, 64)) write("picture", "picture.heic", *heic);
    // Colour profiles embedded as each format holds them.
    using ProfiledPictures::Profile;
    const Bytes adobe = ProfiledPictures::icc(Profile::adobeRGB);
    write("picture", "adobe-two-segments.jpg", ProfiledPictures::jpegWithICC(PictureFiles::jpeg(16, 12), adobe, 2));
    write("picture", "prophoto.png", ProfiledPictures::pngWithICC(PictureFiles::png(10, 6, PNGKind::rgba8),
                                                                  ProfiledPictures::icc(Profile::proPhoto)));
    write("picture", "grey-profile.png", ProfiledPictures::pngWithICC(PictureFiles::png(10, 6, PNGKind::grey8),
                                                                      ProfiledPictures::icc(Profile::linearGrey)));
    write("picture", "cmyk-profile.jpg", ProfiledPictures::jpegWithICC(PictureFiles::jpeg(16, 12, 1, false, true),
                                                                       ProfiledPictures::icc(Profile::cmyk)));
    write("picture", "deep-prophoto.png", ProfiledPictures::pngWithICC(PictureFiles::png(10, 6, PNGKind::rgb16),
                                                                       ProfiledPictures::icc(Profile::proPhoto)));
    write("picture", "p3.webp", ProfiledPictures::webpWithICC(PictureFiles::webp(12, 8), ProfiledPictures::icc(Profile::displayP3)));
    std::vector<std::uint8_t> rgb(12 * 8 * 3, 90);
    // Three bytes a pixel here, without alpha: 12 * 8 * 3 = 288 bytes of one grey.
    write("picture", "adobe.tiff", PictureFiles::tiff(12, 8, rgb, 1, adobe));
    if (auto heic = PictureFiles::heic(64, 64, Bytes(64 * 64 * 3, 90), 12)) write("picture", "p3-primaries.heic", *heic);
    if (auto avif = PictureFiles::avif(16, 16)) write("picture", "picture.avif", *avif);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeFuzzSeeds <repository root>\n");
        return 2;
    }
    const fs::path root = argv[1];
    // Must come before the seed functions, which all write below it.
    corpus = root / "tests/Fuzz/corpus";
    zipSeeds();
    propertyListSeeds(root);
    jsonSeeds(root);
    resumeSeeds();
    pictureSeeds();
    std::printf("seeds written under %s\n", corpus.c_str());
    return 0;
}
