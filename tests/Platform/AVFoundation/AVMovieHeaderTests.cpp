/*
 * Checks the movie header reader against the video decoder and against movies built byte by byte.
 * Small helpers nest size-prefixed boxes into a whole movie or patch one box of a real clip. The
 * reader then gives one of three answers: a playable description, a description that is not
 * playable, or no value, which leaves the file to the decoder. The last tests follow those answers
 * through the asset, the player item and the player.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/videoio.hpp>

#include "ClipFixture.h"
#include "Platform/AVFoundation/AVMovieHeader.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerItem.h"
#include "Platform/AVFoundation/AVPlayerLayer.h"
#include "Platform/AVFoundation/AVVideoDecoder.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Bundle.h"

namespace {

namespace fs = std::filesystem;

// Movie files store numbers with the highest byte first: 600 becomes 00 00 02 58. Each cast to
// char keeps the low eight bits of the shifted value.
std::string be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string be16(std::uint32_t v) { return {char(v >> 8), char(v)}; }
std::string be64(std::uint64_t v) { return be32(std::uint32_t(v >> 32)) + be32(std::uint32_t(v)); }
std::string zeros(std::size_t n) { return std::string(n, '\0'); }

// The size field counts its own 8-byte header, so 40 bytes of contents give a size of 48. The type
// must be exactly four characters.
std::string box(const std::string& type, const std::string& contents) {
    return be32(std::uint32_t(8 + contents.size())) + type + contents;
}
// A 32-bit size of 1 says that the real size follows the type as 64 bits, which makes the header
// 16 bytes long.
std::string largeBox(const std::string& type, const std::string& contents) {
    return be32(1) + type + be64(16 + contents.size()) + contents;
}
// One version byte and three flag bytes stand before the contents.
std::string fullBox(const std::string& type, int version, const std::string& contents) {
    return box(type, std::string(1, char(version)) + zeros(3) + contents);
}

// One track of a hand-made movie; each part can be made wrong on its own.
struct TrackParts {
    std::string handler = "vide";
    std::uint32_t timescale = 600;
    // 90 frames of 20 ticks are 1800 ticks, which at a timescale of 600 is 3 seconds, or 30 frames
    // a second.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> times = {{90, 20}};  // count, duration
    int width = 64, height = 48;
    bool quarterTurn = false;
    int version = 0;
};

std::string track(const TrackParts& p) {
    // Matrix entries are 16.16 fixed point, so these are 1, -1 and 0. The last entry of a matrix
    // is 2.30, where 0x40000000 is 1.
    const std::string one = be32(0x00010000), minusOne = be32(0xFFFF0000), none = be32(0);
    const std::string matrix = p.quarterTurn
                                   ? none + one + none + minusOne + none + none + none + none + be32(0x40000000)
                                   : one + none + none + none + one + none + none + none + be32(0x40000000);
    // Version 1 widens the creation time, modification time and duration to 64 bits, which adds 12
    // bytes before the fields that follow.
    const std::string times = p.version == 1 ? zeros(32) : zeros(20);
    const std::string tkhd =
        fullBox("tkhd", p.version, times + zeros(16) + matrix + be32(p.width << 16) + be32(p.height << 16));
    const std::string mdhd = fullBox("mdhd", p.version,
                                     (p.version == 1 ? zeros(16) : zeros(8)) + be32(p.timescale) +
                                         (p.version == 1 ? zeros(8) : zeros(4)) + zeros(4));
    const std::string hdlr = fullBox("hdlr", 0, zeros(4) + p.handler + zeros(12) + "\0");
    // Width and height start 32 bytes into the entry, after its 8-byte header and 24 bytes of
    // fields. Tests that patch a sample entry rely on this offset.
    const std::string entry = box("mp4v", zeros(6) + be16(1) + zeros(16) + be16(p.width) + be16(p.height) + zeros(50));
    const std::string stsd = fullBox("stsd", 0, be32(1) + entry);
    std::string entries;
    for (const auto& [count, delta] : p.times) entries += be32(count) + be32(delta);
    const std::string stts = fullBox("stts", 0, be32(std::uint32_t(p.times.size())) + entries);
    // The sample size table lists no samples, so the frame counts the tests expect must come from
    // the time table.
    const std::string stbl = box("stbl", stsd + stts + fullBox("stsz", 0, be32(0) + be32(0)));
    return box("trak", tkhd + box("mdia", mdhd + hdlr + box("minf", fullBox("vmhd", 0, zeros(8)) + stbl)));
}

std::string ftyp() { return box("ftyp", "isom" + be32(512) + "isommp41"); }
// The movie header is all zeros, so the length of a movie must come from its track.
std::string mvhd() { return fullBox("mvhd", 0, zeros(96)); }
// The media data holds zeros and not real frames: these movies can test the header reader but not
// playback.
std::string movie(const std::string& moovContents) {
    return ftyp() + box("mdat", zeros(40)) + box("moov", moovContents);
}
std::string movie(const TrackParts& parts = {}) { return movie(mvhd() + track(parts)); }

// No value means the reader leaves the file to the decoder, which is different from a value with
// playable false.
std::optional<AVVideoInfo> readBytes(const std::string& bytes) {
    std::istringstream stream(bytes);
    return AVMovieHeader::read(stream);
}

URL writeFile(const std::string& name, const std::string& bytes) {
    // BRELLUM_HOME must be set, since a path cannot be made from a null pointer.
    const fs::path path = fs::path(std::getenv("BRELLUM_HOME")) / name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // URL is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return URL::fileURL(path.string());
}

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void rewrite(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
std::uint32_t be32At(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    // The cast to an unsigned byte matters: a char of 0x80 or more may be negative, and its sign
    // bits would overwrite the bytes already read.
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | std::uint8_t(bytes[at + i]);
    return v;
}

// Where each box along the path of types starts, walking the sizes from the file's start.
std::vector<std::size_t> boxPath(const std::string& bytes, const std::vector<std::string>& types) {
    std::vector<std::size_t> starts;
    // The search range narrows as it goes down: when a box is found, end becomes that box's end
    // and at moves past its 8-byte header. A size below 8 still advances by 8, so a broken box
    // cannot stall the walk. Sizes of 0 or 1 get no special meaning here.
    std::size_t at = 0, end = bytes.size();
    for (const std::string& type : types) {
        while (at + 8 <= end && bytes.compare(at + 4, 4, type) != 0) at += std::max(be32At(bytes, at), 8u);
        if (at + 8 > end) {
            ADD_FAILURE() << "no " << type << " box";
            // The list is shorter than the path in this case, so a caller that takes back() may
            // get a parent.
            return starts;
        }
        starts.push_back(at);
        end = at + be32At(bytes, at);
        at += 8;
    }
    return starts;
}

// Replaces the last box of the path with another, its parents grown to match; the movie box
// must follow the media data so that the sample offsets still hold.
std::string replaceBox(std::string bytes, const std::vector<std::string>& types, const std::string& with) {
    EXPECT_GT(boxPath(bytes, {"moov"}).at(0), boxPath(bytes, {"mdat"}).at(0));
    const std::vector<std::size_t> starts = boxPath(bytes, types);
    const std::uint32_t old = be32At(bytes, starts.back());
    // Unsigned wrap-around makes this right for a smaller box too: a parent of 500 whose child
    // goes from 100 to 80 becomes 480. The last box's own size is also changed here, but the final
    // replace overwrites it.
    for (std::size_t at : starts) bytes.replace(at, 4, be32(be32At(bytes, at) - old + std::uint32_t(with.size())));
    return bytes.replace(starts.back(), old, with);
}

// A made clip whose track header says it is shown turned by a quarter.
URL turnedClip() {
    const std::string path = ClipFixture::make("turned", 12).path();
    std::string bytes = contentsOf(path);
    const std::size_t tkhd = bytes.find("tkhd");
    // Counted from the type name: 4 bytes of type, 4 of version and flags, the times, whose length
    // depends on the version, and 16 bytes up to the matrix.
    const std::size_t matrix = tkhd + 4 + 4 + (bytes[tkhd + 4] == 1 ? 32 : 20) + 16;
    const std::string one = be32(0x00010000), minusOne = be32(0xFFFF0000), none = be32(0);
    // Nine entries of 4 bytes replace nine others, so no box size has to change.
    bytes.replace(matrix, 36, none + one + none + minusOne + none + none + none + none + be32(0x40000000));
    rewrite(path, bytes);
    return URL::fileURL(path);
}

// A made clip of 20 frames whose time table is given (count, duration at the clip's timescale).
URL retimedClip(const std::string& name, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& times) {
    // The clip has 20 frames, so the counts in the given table should add up to 20 to agree with
    // its samples.
    const std::string path = ClipFixture::make(name, 20).path();
    std::string entries;
    for (const auto& [count, delta] : times) entries += be32(count) + be32(delta);
    const std::string stts = fullBox("stts", 0, be32(std::uint32_t(times.size())) + entries);
    rewrite(path, replaceBox(contentsOf(path), {"moov", "trak", "mdia", "minf", "stbl", "stts"}, stts));
    return URL::fileURL(path);
}

TEST(AVMovieHeaderTest, AgreesWithTheDecoderOnEveryBundleVideoAndMadeClips) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(fs::path(Bundle::main().resourcePath()) / "Media"))
        if (entry.path().extension() == ".mp4") paths.push_back(entry.path().string());
    // Without this check, an empty or missing folder would let the test pass on the made clips
    // alone.
    ASSERT_GE(paths.size(), 8u) << "the bundle's videos are missing";
    for (int frames : {1, 7, 20}) paths.push_back(ClipFixture::make("agree" + std::to_string(frames), frames).path());
    // 512 is one frame at the made clips' timescale: a longer last frame lowers the mean rate, a
    // duration just short of 2^32 reads as a correction of a single tick.
    paths.push_back(retimedClip("longer-last", {{19, 512}, {1, 1024}}).path());
    // The whole table is read as one correction: the last duration stands for minus one tick and
    // not for a very long frame.
    paths.push_back(retimedClip("corrected-last", {{19, 512}, {1, 0xFFFFFFFF}}).path());
    paths.push_back(turnedClip().path());
    // This reads the last path, so the turned clip must stay the last one added. Made clips are 64
    // by 48, so a quarter turn gives a width of 48.
    EXPECT_EQ(AVVideoDecoder::probe(paths.back()).width, 48);  // the turn is shown, not ignored
    for (const std::string& path : paths) {
        const AVVideoInfo decoder = AVVideoDecoder::probe(path);
        const std::optional<AVVideoInfo> header = AVMovieHeader::read(path);
        // Stops the test here when there is no value, since the checks below look inside it.
        ASSERT_TRUE(header.has_value()) << path;
        EXPECT_TRUE(decoder.playable) << path;
        EXPECT_EQ(header->playable, decoder.playable) << path;
        EXPECT_EQ(header->frameCount, decoder.frameCount) << path;
        EXPECT_DOUBLE_EQ(header->frameRate, decoder.frameRate) << path;
        EXPECT_DOUBLE_EQ(header->seconds(), decoder.seconds()) << path;
        EXPECT_EQ(header->width, decoder.width) << path;
        EXPECT_EQ(header->height, decoder.height) << path;
    }
}

TEST(AVMovieHeaderTest, ReadsTheBoxLayoutsAMovieMayUse) {
    TrackParts longLast;
    // 89 * 20 + 40 is 1820 ticks, so the mean rate is 90 * 600 / 1820, about 29.67.
    longLast.times = {{89, 20}, {1, 40}};
    TrackParts uneven;
    // 200 + 400 ticks make one second at a timescale of 600, and it holds 20 frames: a mean of 20
    // a second.
    uneven.times = {{10, 20}, {10, 40}};
    TrackParts turned;
    turned.quarterTurn = true;
    TrackParts wide;
    wide.version = 1;
    TrackParts audio;
    audio.handler = "soun";
    const std::string large = ftyp() + largeBox("mdat", zeros(8)) + largeBox("moov", mvhd() + track({}));
    // A size of 0 means that the box runs to the end of the file.
    const std::string toTheEnd = ftyp() + be32(0) + "moov" + mvhd() + track({});
    // This movie also lacks an ftyp box, so the reader must not insist on one.
    const std::string moovFirst = box("moov", mvhd() + track({})) + box("mdat", zeros(8));
    struct Case {
        const char* name;
        std::string bytes;
        int frames;
        double rate;
        int width, height;
    };
    for (const Case& c :
         {Case{"steady", movie(), 90, 30, 64, 48},
          Case{"longer last frame", movie(longLast), 90, 600.0 * 90 / 1820, 64, 48},
          Case{"uneven frames: their mean", movie(uneven), 20, 20, 64, 48},
          Case{"turned by a quarter", movie(turned), 90, 30, 48, 64}, Case{"64-bit times", movie(wide), 90, 30, 64, 48},
          Case{"64-bit box sizes", large, 90, 30, 64, 48}, Case{"movie box to the end", toTheEnd, 90, 30, 64, 48},
          Case{"movie box first", moovFirst, 90, 30, 64, 48},
          Case{"video after sound", movie(mvhd() + track(audio) + track({})), 90, 30, 64, 48}}) {
        const auto info = readBytes(c.bytes);
        ASSERT_TRUE(info.has_value()) << c.name;
        EXPECT_TRUE(info->playable) << c.name;
        EXPECT_EQ(info->frameCount, c.frames) << c.name;
        EXPECT_DOUBLE_EQ(info->frameRate, c.rate) << c.name;
        EXPECT_EQ(info->width, c.width) << c.name;
        EXPECT_EQ(info->height, c.height) << c.name;
    }
}

TEST(AVMovieHeaderTest, WholeMoviesWithoutAVideoTrackAreNotPlayable) {
    TrackParts audio;
    audio.handler = "soun";
    // Headers first, then what they all hold: sizes grow outwards.
    std::string deep, inner = track({});
    // Headers are written from the outermost in. Level i holds i headers, its own included, plus
    // the inner track, hence 8 * i + inner.size(). The innermost, at i = 1, claims just 8 more
    // bytes than the track.
    for (int i = 100000; i > 0; --i) deep += be32(std::uint32_t(8 * i + inner.size())) + (i % 2 ? "trak" : "mdia");
    deep += inner;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"no movie box", ftyp() + box("mdat", zeros(16))},
        {"no track", movie(mvhd())},
        {"sound only", movie(audio)},
        {"tracks nested without end", movie(mvhd() + deep)},
        {"zero size swallows the movie box", ftyp() + be32(0) + "free" + box("moov", mvhd() + track({}))},
        {"ftyp alone", ftyp()},
        {"a movie box header cut short", ftyp() + box("mdat", zeros(16)) + be32(200) + "moo"},
    };
    for (const Case& c : cases) {
        const auto info = readBytes(c.bytes);
        // A value must be present: the reader has seen enough to say that there is no video, so
        // the decoder need not be asked.
        ASSERT_TRUE(info.has_value()) << c.name;
        EXPECT_FALSE(info->playable) << c.name;
    }
}

TEST(AVMovieHeaderTest, LeavesToTheDecoderAVideoTrackItCannotDescribe) {
    // The decoder reads the stream as well as the header: a video track the header alone cannot
    // play may still play.
    TrackParts noTime;
    noTime.timescale = 0;
    TrackParts noWidth;
    noWidth.width = 0;
    TrackParts noSides;
    noSides.width = noSides.height = 0;
    TrackParts noFrames;
    // One entry that covers zero frames, unlike the empty table of the next case.
    noFrames.times = {{0, 20}};
    TrackParts noTimes;
    noTimes.times = {};
    TrackParts tooMany;
    // The two counts add up to 8589934590, which is more than a 32-bit frame count can hold.
    tooMany.times = {{0xFFFFFFFF, 1}, {0xFFFFFFFF, 1}};
    TrackParts endless;
    // Each product of count and duration fits in 64 unsigned bits, but their sum does not, so a
    // total kept without a check would wrap to a wrong length.
    endless.times = {{0xFFFFFFFF, 0xFFF8B7FF}, {0xFFFFFFFF, 0xFFF8B7FF}};
    std::string notVisual = movie();
    // The size field sits 4 bytes before the type. At 16 bytes the entry ends before its width and
    // height, which start at offset 32.
    notVisual.replace(notVisual.find("mp4v") - 4, 4, be32(16));
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"a sample entry too short to be visual", notVisual},
        {"no timescale", movie(noTime)},
        {"no width", movie(noWidth)},
        {"a sample entry of 0 by 0", movie(noSides)},
        {"no frames", movie(noFrames)},
        {"an empty time table", movie(noTimes)},
        {"more frames than count", movie(tooMany)},
        {"durations past 64 bits", movie(endless)},
    };
    for (const Case& c : cases) EXPECT_FALSE(readBytes(c.bytes).has_value()) << c.name;
}

TEST(AVMovieHeaderTest, LeavesToTheDecoderWhatItCannotReadToTheEnd) {
    const std::string whole = movie();
    std::string claimsMore = whole;
    // Just the size field changes in these patches, so the bytes stay a whole movie that describes
    // itself wrongly.
    claimsMore.replace(whole.rfind("moov") - 4, 4, be32(0x7FFFFFF0));
    std::string trackClaimsMore = whole;
    trackClaimsMore.replace(whole.find("trak") - 4, 4, be32(0x7FFFFFF0));
    std::string sttsClaimsMore = whole;
    // The entry count follows 4 bytes of type and 4 of version and flags. 1000 entries would need
    // 8000 bytes, but the box holds one entry of 8.
    sttsClaimsMore.replace(whole.find("stts") + 8, 4, be32(1000));
    std::string tinyBox = whole;
    tinyBox.replace(whole.find("trak") - 4, 4, be32(4));
    std::string entryClaimsMore = whole;
    entryClaimsMore.replace(whole.find("mp4v") - 4, 4, be32(1000));
    std::string tinyHandler = whole;
    // 12 bytes hold the box header, the version and the flags, so the box ends before the handler
    // type.
    tinyHandler.replace(whole.find("hdlr") - 4, 4, be32(12));
    // A box with a 64-bit size has a 16-byte header, so a size of 8 cannot even cover that.
    const std::string largeTooSmall = ftyp() + be32(1) + "moov" + be64(8) + mvhd() + track({});
    // This is the largest 64-bit value; adding it to the box's position would wrap round to a
    // small number.
    const std::string largeTooLarge = ftyp() + be32(1) + "moov" + be64(~0ull) + mvhd() + track({});
    const std::string brokenMetadata = movie(mvhd() + track({}) + be32(4) + "udta");
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"movie box past the end", claimsMore},
        {"track past the end of the movie box", trackClaimsMore},
        {"time table past its box", sttsClaimsMore},
        {"sample entry past its table", entryClaimsMore},
        {"box smaller than its header", tinyBox},
        {"handler too short for its type", tinyHandler},
        {"metadata after the track smaller than its header", brokenMetadata},
        {"64-bit size smaller than its header", largeTooSmall},
        {"64-bit size past the end", largeTooLarge},
    };
    // Every cut of a movie whose movie box comes last, once the box's header is there: the file
    // may hold all the decoder needs, as here the whole track before its metadata.
    const std::string withMetadata =
        movie(mvhd() + track({}) + box("udta", box("meta", zeros(4) + box("ilst", zeros(64)))));
    // The cuts start right after the type name, where the 8-byte header is complete, and go on to
    // one byte short of the whole file.
    for (const std::string& cut : {whole, withMetadata})
        for (std::size_t length = cut.rfind("moov") + 4; length < cut.size(); ++length)
            cases.push_back({"cut", cut.substr(0, length)});
    for (const Case& c : cases)
        EXPECT_FALSE(readBytes(c.bytes).has_value()) << c.name << " (" << c.bytes.size() << " bytes)";
    // Cut earlier, nothing of the movie box is there: whatever is said, it is not playable.
    for (std::size_t length = 0; length < whole.rfind("moov") + 4; ++length)
        EXPECT_FALSE(readBytes(whole.substr(0, length)).value_or(AVVideoInfo{}).playable) << length << " bytes";
}

TEST(AVMovieHeaderTest, LeavesToTheDecoderMadeClipsItCannotReadToTheEnd) {
    // A clip cut inside the metadata after its track, and one whose movie box is larger than the
    // reader takes in: the decoder plays both, so the header must not say otherwise.
    const auto movieContents = [](const std::string& bytes) {
        const std::size_t moov = boxPath(bytes, {"moov"}).at(0);
        // Drops the 8-byte header, so the contents can be wrapped in a new movie box of another
        // size.
        return bytes.substr(moov + 8, be32At(bytes, moov) - 8);
    };
    const std::string cutPath = ClipFixture::make("cut-metadata", 20).path();
    const std::string metadata = box("udta", box("meta", zeros(4) + box("ilst", zeros(256))));
    std::string bytes = contentsOf(cutPath);
    bytes = replaceBox(bytes, {"moov"}, box("moov", movieContents(bytes) + metadata));
    // The metadata ends in 256 bytes of contents, so losing the last 100 bytes cuts those and
    // leaves the track before them whole.
    rewrite(cutPath, bytes.substr(0, bytes.size() - 100));

    const std::string largePath = ClipFixture::make("large-movie-box", 20).path();
    // One byte more than 64 MiB, so the padding alone takes the movie box past that size.
    const std::uint32_t padding = (64u << 20) + 1;
    bytes = contentsOf(largePath);
    const std::string contents = movieContents(bytes);
    // Both size fields already count the padding, which is not in the string. The file agrees with
    // them after it has been resized below.
    const std::string grown =
        be32(std::uint32_t(8 + contents.size() + 8 + padding)) + "moov" + contents + be32(8 + padding) + "free";
    bytes = replaceBox(bytes, {"moov"}, grown);
    rewrite(largePath, bytes);
    fs::resize_file(largePath, bytes.size() + padding);  // sparse: nothing written

    for (const std::string& path : {cutPath, largePath}) {
        // Both halves matter: the reader gives no answer, and the decoder shows that calling the
        // clip unplayable would have been wrong.
        EXPECT_FALSE(AVMovieHeader::read(path).has_value()) << path;
        EXPECT_TRUE(AVVideoDecoder::probe(path).playable) << path;
    }
}

// A made clip whose sample entry says 0 by 0: the stream itself still tells the decoder its size.
URL zeroSizeClip() {
    const std::string path = ClipFixture::make("zero-size", 20).path();
    std::string bytes = contentsOf(path);
    // The first sample entry follows the table's 8-byte header, its version and flags, and its
    // entry count: 16 bytes in all.
    const std::size_t entry = boxPath(bytes, {"moov", "trak", "mdia", "minf", "stbl", "stsd"}).back() + 16;
    // Makes sure the offset really leads to the video entry before its bytes are changed.
    EXPECT_EQ(bytes.substr(entry + 4, 4), "mp4v");
    // Width and height are two 16-bit numbers, 32 bytes into the entry. Zeroing them in place
    // keeps every size and offset as it was.
    bytes.replace(entry + 32, 4, zeros(4));
    rewrite(path, bytes);
    return URL::fileURL(path);
}

TEST(AVMovieHeaderTest, AZeroSizeSampleEntryIsUnknownAndPlays) {
    const URL url = zeroSizeClip();
    EXPECT_FALSE(AVMovieHeader::read(url.path()).has_value());

    auto player = AVPlayer::playerWithURL(url);
    auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
    // Lets the item finish loading; its status and size are checked right after.
    RunLoop::main().runUntilIdle();
    const auto& item = player->currentItem();
    ASSERT_EQ(item->status(), AVPlayerItemStatus::readyToPlay);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(item->duration()), 1.0);
    EXPECT_EQ(item->asset()->naturalSize().width, 64);
    EXPECT_EQ(item->asset()->naturalSize().height, 48);
    player->play();
    // The clip shows 20 frames in one second, so at 0.52 seconds frame 10 is on screen, from 0.50
    // to 0.55. A time inside the frame avoids a tie at its edge.
    RunLoop::main().advance(0.52);
    ASSERT_TRUE(layer->isReadyForDisplay());
    const CGImage& frame = *layer->contents();
    // Compares the first byte of the middle pixel, with some tolerance because video compression
    // does not keep colours exactly.
    EXPECT_NEAR(frame.row(frame.height() / 2)[frame.width() / 2 * 4], ClipFixture::redOf(10), 4);
}

TEST(AVMovieHeaderTest, LeavesOtherFilesAndFragmentsToTheDecoder) {
    // Covers an empty file, a PNG signature, a RIFF header and a movie with an mvex box. That box
    // announces fragments, whose frames the track's own tables need not list, so the header cannot
    // give the full length.
    for (const std::string& bytes : {std::string(), std::string("\x89PNG\r\n\x1a\n", 8) + zeros(32),
                                     std::string("RIFF") + be32(100) + "AVI LIST" + zeros(32),
                                     movie(mvhd() + track({}) + box("mvex", fullBox("trex", 0, zeros(20))))}) {
        EXPECT_FALSE(readBytes(bytes).has_value()) << bytes.size() << " bytes";
    }
    // A file that cannot be opened gives no value, just like one that cannot be described.
    EXPECT_FALSE(AVMovieHeader::read("/nonexistent/clip.mp4").has_value());
}

TEST(AVAssetTest, DescribesAMovieFromItsHeaderAlone) {
    // No media data: only the header can tell.
    auto asset = AVAsset::assetWithURL(writeFile("header-only.mp4", ftyp() + box("moov", mvhd() + track({}))));
    EXPECT_TRUE(asset->isPlayable());
    // 90 frames of 20 ticks at 600 ticks a second.
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(asset->duration()), 3.0);
    EXPECT_EQ(asset->naturalSize().width, 64);
    EXPECT_DOUBLE_EQ(asset->nominalFrameRate(), 30);
}

TEST(AVAssetTest, OtherContainersAreDescribedByTheDecoderWhenAnItemLoads) {
    const std::string path = (fs::path(std::getenv("BRELLUM_HOME")) / "other.avi").string();
    {
        // The inner scope destroys the writer, which finishes the file before anything opens it.
        cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, {32, 24});
        for (int i = 0; i < 5; ++i) writer.write(cv::Mat(24, 32, CV_8UC3, cv::Scalar(0, 0, 200)));
    }
    auto asset = AVAsset::assetWithURL(URL::fileURL(path));
    EXPECT_FALSE(asset->isPlayable());  // the main thread does not wait for the decoder
    auto item = AVPlayerItem::playerItemWithAsset(asset);
    // Loading the item asks the decoder; the run loop has to turn before the result can be seen.
    item->load();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(item->status(), AVPlayerItemStatus::readyToPlay);
    // Read from the asset made earlier: loading the item has filled in the description that asset
    // lacked.
    EXPECT_EQ(asset->videoInfo().frameCount, 5);
    EXPECT_EQ(asset->naturalSize().width, 32);
}

}  // namespace
