#include "Platform/AVFoundation/AVMovieHeader.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <istream>
#include <vector>

namespace {

using Bytes = const std::uint8_t*;

// The movie box holds the sample tables; one larger than this is left to the decoder rather
// than read into memory here.
constexpr std::uint64_t kMaxMovieBoxSize = std::uint64_t{64} << 20;

// The decoder takes a sample duration above this for a negative correction and counts it as 1.
constexpr std::uint32_t kMaxSampleDelta = 0xFFFFFFFFu - 48000 * 10;

constexpr std::uint32_t fourCC(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

std::uint32_t be16(Bytes p) { return std::uint32_t(p[0]) << 8 | p[1]; }
std::uint32_t be32(Bytes p) { return be16(p) << 16 | be16(p + 2); }
std::uint64_t be64(Bytes p) { return std::uint64_t(be32(p)) << 32 | be32(p + 4); }

// How a box's size field reads: the whole box with its header, or 0 when it is broken.
struct BoxSize {
    std::uint64_t total = 0;
    std::size_t header = 8;
};

// `head` holds the first 8 bytes and, when the size is 64-bit, the next 8; `left` is what
// the parent still holds from the box's start. A size of 0 runs to the parent's end.
BoxSize boxSize(Bytes head, std::uint64_t left, bool hasLargeSize) {
    BoxSize size;
    size.total = be32(head);
    if (size.total == 1) {
        if (!hasLargeSize) return {};
        size.total = be64(head + 8);
        size.header = 16;
    } else if (size.total == 0) {
        size.total = left;
    }
    if (size.total < size.header || size.total > left) return {};
    return size;
}

// Calls visit(type, contents, length) for each box in the bytes, in order. False when a box
// claims more than its parent holds: the walk ends there, unfinished.
template <typename Visit>
bool eachBox(Bytes data, std::size_t length, Visit visit) {
    std::size_t at = 0;
    while (length - at >= 8) {
        const BoxSize size = boxSize(data + at, length - at, length - at >= 16);
        if (size.total == 0) return false;
        visit(be32(data + at + 4), data + at + size.header, static_cast<std::size_t>(size.total - size.header));
        at += static_cast<std::size_t>(size.total);
    }
    return true;
}

// What the boxes of one track say, filled in as they are met. `cut` when a box was too short
// for what it claims to hold: the track is then not known well enough to judge.
struct Track {
    bool video = false;
    bool quarterTurn = false;
    std::uint32_t timescale = 0;
    int width = 0, height = 0;
    bool timed = false;
    std::uint64_t frames = 0, duration = 0;
    bool cut = false;
};

void readTrackHeader(Bytes data, std::size_t length, Track& track) {
    // Version 1 widens the times before the matrix; a turn by a quarter swaps the frame's sides.
    const std::size_t matrix = 4 + (length > 0 && data[0] == 1 ? 32 : 20) + 16;
    if (length < matrix + 36) {
        track.cut = true;
        return;
    }
    const std::uint32_t a = be32(data + matrix), b = be32(data + matrix + 4);
    const std::uint32_t c = be32(data + matrix + 12), d = be32(data + matrix + 16);
    track.quarterTurn = a == 0 && d == 0 && b != 0 && c != 0;
}

void readMediaHeader(Bytes data, std::size_t length, Track& track) {
    const std::size_t at = length > 0 && data[0] == 1 ? 20 : 12;
    if (length >= at + 4)
        track.timescale = be32(data + at);
    else
        track.cut = true;
}

void readHandler(Bytes data, std::size_t length, Track& track) {
    if (length >= 12)
        track.video = be32(data + 8) == fourCC("vide");
    else
        track.cut = true;
}

void readSampleDescription(Bytes data, std::size_t length, Track& track) {
    // The first entry's visual fields: its sides follow 24 bytes of reserved and reference fields.
    if (length >= 8 && be32(data + 4) == 0) return;
    const std::size_t entry = length >= 8 ? length - 8 : 0;
    const std::uint32_t entrySize = entry >= 8 ? be32(data + 8) : 0;
    if (entrySize < 8 || entrySize > entry) {
        track.cut = true;
        return;
    }
    if (entrySize < 36) return;  // not a visual entry: it has no sides
    track.width = static_cast<int>(be16(data + 8 + 32));
    track.height = static_cast<int>(be16(data + 8 + 34));
}

void readTimeToSample(Bytes data, std::size_t length, Track& track) {
    const std::uint32_t entries = length >= 8 ? be32(data + 4) : 0;
    if (length < 8 || entries > (length - 8) / 8) {
        track.cut = true;
        return;
    }
    if (entries == 0) return;
    std::uint64_t frames = 0, duration = 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint32_t count = be32(data + 8 + 8 * std::size_t{i});
        std::uint32_t delta = be32(data + 12 + 8 * std::size_t{i});
        if (delta > kMaxSampleDelta) delta = 1;
        std::uint64_t span;
        if (__builtin_mul_overflow(std::uint64_t{count}, std::uint64_t{delta}, &span) ||
            __builtin_add_overflow(duration, span, &duration))
            return;
        frames += count;  // at most 2^32 entries of 2^32 each: no overflow
    }
    track.frames = frames;
    track.duration = duration;
    track.timed = true;
}

using BoxReader = void (*)(Bytes data, std::size_t length, Track& track);
struct ChildReader {
    std::uint32_t type;
    BoxReader read;
};

// Hands each child box the track needs to its reader; the others are stepped over.
void readChildren(Bytes data, std::size_t length, Track& track, std::initializer_list<ChildReader> readers) {
    const bool whole = eachBox(data, length, [&](std::uint32_t type, Bytes box, std::size_t size) {
        for (const ChildReader& reader : readers)
            if (reader.type == type) reader.read(box, size, track);
    });
    if (!whole) track.cut = true;
}

void readSampleTable(Bytes data, std::size_t length, Track& track) {
    readChildren(data, length, track, {{fourCC("stsd"), readSampleDescription}, {fourCC("stts"), readTimeToSample}});
}

void readMediaInformation(Bytes data, std::size_t length, Track& track) {
    readChildren(data, length, track, {{fourCC("stbl"), readSampleTable}});
}

void readMedia(Bytes data, std::size_t length, Track& track) {
    readChildren(
        data, length, track,
        {{fourCC("mdhd"), readMediaHeader}, {fourCC("hdlr"), readHandler}, {fourCC("minf"), readMediaInformation}});
}

Track readTrack(Bytes data, std::size_t length) {
    Track track;
    readChildren(data, length, track, {{fourCC("tkhd"), readTrackHeader}, {fourCC("mdia"), readMedia}});
    return track;
}

// Empty when the track does not say enough to play it: the decoder reads more than the header
// (a sample entry of 0 by 0 is sized from the stream itself), so only it can tell.
std::optional<AVVideoInfo> describe(const Track& track) {
    AVVideoInfo info;
    if (!track.timed || track.timescale == 0 || track.frames == 0 || track.frames > INT_MAX || track.duration == 0)
        return std::nullopt;
    info.frameCount = static_cast<int>(track.frames);
    // As the decoder reckons it: the frames over their whole duration, a longer last frame
    // included, so that frames over rate gives the movie's length.
    info.frameRate = static_cast<double>(track.timescale * track.frames) / static_cast<double>(track.duration);
    info.width = track.quarterTurn ? track.height : track.width;
    info.height = track.quarterTurn ? track.width : track.height;
    info.playable = info.frameRate > 0 && info.width > 0 && info.height > 0;
    if (!info.playable) return std::nullopt;
    return info;
}

// The first video track of the movie box's contents, not playable when there is none. Empty for
// a movie in fragments, whose samples lie outside the header, where a box in it is cut short
// (the decoder reads on past such a box), and for a video track the header cannot describe.
std::optional<AVVideoInfo> readMovie(Bytes data, std::size_t length) {
    bool fragmented = false, found = false, cut = false;
    Track video;
    const bool whole = eachBox(data, length, [&](std::uint32_t type, Bytes box, std::size_t size) {
        if (type == fourCC("mvex")) fragmented = true;
        if (type != fourCC("trak") || found) return;
        Track track = readTrack(box, size);
        cut = cut || track.cut;
        if (track.video) video = track, found = true;
    });
    if (fragmented || cut || !whole) return std::nullopt;
    if (!found) return AVVideoInfo{};
    return describe(video);
}

// What a file of this kind may start with; anything else is left to the decoder.
bool isTopLevelBox(std::uint32_t type) {
    for (std::uint32_t known : {fourCC("ftyp"), fourCC("moov"), fourCC("mdat"), fourCC("free"), fourCC("skip"),
                                fourCC("wide"), fourCC("pnot"), fourCC("uuid")})
        if (type == known) return true;
    return false;
}

bool readAt(std::istream& file, std::uint64_t offset, std::uint8_t* into, std::uint64_t count) {
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count));
    return file && static_cast<std::uint64_t>(file.gcount()) == count;
}

}  // namespace

std::optional<AVVideoInfo> AVMovieHeader::read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return read(file);
}

std::optional<AVVideoInfo> AVMovieHeader::read(std::istream& file) {
    // Only the movie box is read; the media data between the boxes is stepped over. Not playable
    // only when every box up to the end was read and none held a video track; where the
    // reading stops short (a cut file, a box past the end, a movie box too large to read here)
    // the decoder may still play it, so it is left to the decoder.
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    if (!file || end < 8) return std::nullopt;
    const auto length = static_cast<std::uint64_t>(end);
    std::uint64_t at = 0;
    std::uint8_t head[16];
    if (!readAt(file, 0, head, 8) || !isTopLevelBox(be32(head + 4))) return std::nullopt;
    while (length - at >= 8) {
        const bool large = length - at >= 16;
        if (!readAt(file, at, head, large ? 16 : 8)) return std::nullopt;
        const BoxSize size = boxSize(head, length - at, large);
        if (size.total == 0) return std::nullopt;
        if (be32(head + 4) == fourCC("moov")) {
            const std::uint64_t contents = size.total - size.header;
            if (contents > kMaxMovieBoxSize) return std::nullopt;
            std::vector<std::uint8_t> movie(static_cast<std::size_t>(contents));
            if (contents > 0 && !readAt(file, at + size.header, movie.data(), contents)) return std::nullopt;
            return readMovie(movie.data(), movie.size());
        }
        at += size.total;
    }
    return AVVideoInfo{};
}
