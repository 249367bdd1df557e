// The image picker's grid: it shows at once with grey cells, and the pictures made on workers
// fill in, upright and filling their squares, those in view first, kept for the next picker.

#include "ControllerTestSupport.h"

#include "Platform/CoreGraphics/CGImageDecodeSize.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIImagePickerThumbnailCache.h"
#include "Platform/UIKit/UIImagePickerThumbnailLoader.h"
#include "Platform/UIKit/UIScrollView.h"
#include "tests/Support/FifoInPlace.h"
#include "tests/Support/PictureFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

enum class Colour { red, blue, green, other };

Colour colourAt(const UIImageRef& picture, double fx, double fy) {
    const auto& image = picture->cgImage();
    const std::uint8_t* p = image->row(int(fy * image->height())) + int(fx * image->width()) * 4;
    if (p[0] > 150 && p[1] < 90 && p[2] < 90) return Colour::red;
    if (p[2] > 150 && p[0] < 90 && p[1] < 90) return Colour::blue;
    if (p[1] > 130 && p[0] < 90 && p[2] < 90) return Colour::green;
    return Colour::other;
}

struct PickRecorder : UIImagePickerControllerDelegate {
    std::vector<UIImagePickerControllerInfo> picks;
    void imagePickerController(UIImagePickerController&, const UIImagePickerControllerInfo& info) override {
        picks.push_back(info);
    }
};

class ImagePickerThumbnailTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = FileManager::defaultManager().homeDirectory() + "/Thumbnails-" + test->name();
        FileManager::defaultManager().createDirectory(folder, true);
        showRoot(host);
    }
    void TearDown() override {
        ControllerTest::TearDown();
        UIImagePickerController::setLibrarySource(nullptr);
    }
    std::string write(const std::string& name, const PictureFiles::Bytes& bytes) {
        const std::string path = folder + "/" + name;
        Data(bytes).writeToFile(path);
        return path;
    }
    void useLibrary(std::vector<UIImagePickerLibraryItem> items) {
        UIImagePickerController::setLibrarySource([items] { return items; });
    }
    static std::vector<std::shared_ptr<UIButton>> cellsOf(UIImagePickerController& picker) {
        std::vector<std::shared_ptr<UIButton>> cells;
        for (const auto& view : picker.view()->subviews())
            if (std::dynamic_pointer_cast<UIScrollView>(view))
                for (const auto& child : view->subviews())
                    if (auto cell = std::dynamic_pointer_cast<UIButton>(child)) cells.push_back(cell);
        return cells;
    }
    // A picker on screen with its pictures made.
    std::shared_ptr<UIImagePickerController> openPicker() {
        auto picker = std::make_shared<UIImagePickerController>();
        host->present(picker, false);
        RunLoop::main().runUntilIdle();
        return picker;
    }
    void close(const std::shared_ptr<UIImagePickerController>& picker) {
        picker->dismiss(false);
        RunLoop::main().runUntilIdle();
    }

    std::string folder;
    std::shared_ptr<UIViewController> host = std::make_shared<UIViewController>();
};

TEST_F(ImagePickerThumbnailTest, GridShowsAtOnceAndItsPicturesFillInUprightAndFillingTheirSquares) {
    // Stored wide and turned a quarter by its EXIF tag: upright it is tall, red above blue,
    // with the stored top's green band down its right side.
    const std::string turned = write("turned.jpg", PictureFiles::jpeg(800, 600, 6));
    const std::string broken = write("broken.jpg", {0xFF, 0xD8, 0xFF, 0x00});
    useLibrary({{turned, nullptr, false}, {broken, nullptr, false}, {folder + "/clip.mov", nullptr, true}});

    auto picker = std::make_shared<UIImagePickerController>();
    picker->mediaTypes = {"public.image", "public.movie"};
    // Loading the view reads no picture: every cell is there, grey.
    const auto cells = cellsOf(*picker);
    ASSERT_EQ(cells.size(), 3u);
    for (const auto& cell : cells) {
        EXPECT_EQ(cell->currentImage(), nullptr) << "a picture was made while the grid was built";
        EXPECT_TRUE(cell->backgroundColor() && *cell->backgroundColor() == *UIColor::lightGray());
    }

    host->present(picker, false);
    RunLoop::main().runUntilIdle();
    const auto picture = cells[0]->currentImage();
    ASSERT_NE(picture, nullptr);
    const int side = int(std::floor(cells[0]->bounds().width()));
    EXPECT_EQ(picture->cgImage()->width(), side);
    EXPECT_EQ(picture->cgImage()->height(), side);
    // Upright and cropped to fill: red reaches the left edge, blue the bottom, green the right.
    const struct {
        double x, y;
        Colour colour;
    } samples[] = {{0.02, 0.2, Colour::red}, {0.4, 0.2, Colour::red},  {0.4, 0.8, Colour::blue},
                   {0.02, 0.9, Colour::blue}, {0.95, 0.5, Colour::green}, {0.95, 0.05, Colour::green}};
    for (const auto& sample : samples)
        EXPECT_EQ(colourAt(picture, sample.x, sample.y), sample.colour) << sample.x << ", " << sample.y;
    EXPECT_EQ(cells[1]->currentImage(), nullptr) << "a file that is no picture keeps its placeholder";
    EXPECT_EQ(cells[2]->currentTitle(), std::string("Video"));
    close(picker);
}

// Zeros after the end of a JPEG are allowed: two pictures of one file size.
PictureFiles::Bytes paddedTo(PictureFiles::Bytes bytes, std::size_t size) {
    bytes.resize(size, 0);
    return bytes;
}

// A second picker finds the pictures made for the first; a file replaced since is read again, even
// one that kept its size and modification time (written over in place, or renamed over it, with
// the times put back as a copy or a restore that keeps them does).
TEST_F(ImagePickerThumbnailTest, PicturesAreKeptForTheNextPickerUntilTheirFileIsReplaced) {
    const auto upright = PictureFiles::jpeg(300, 300), rotated = PictureFiles::jpeg(300, 300, 3);
    const std::size_t size = std::max(upright.size(), rotated.size()) + 16;
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "written over in place" : "renamed over");
        const std::string path = write(inPlace ? "in-place.jpg" : "renamed.jpg", paddedTo(upright, size));
        useLibrary({{path, nullptr, false}});
        close(openPicker());
        auto again = std::make_shared<UIImagePickerController>();
        ASSERT_NE(cellsOf(*again)[0]->currentImage(), nullptr) << "the kept picture was not shown as the grid was built";
        host->present(again, false);
        RunLoop::main().runUntilIdle();
        close(again);

        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        ASSERT_TRUE(Data(paddedTo(rotated, size)).writeToFile(path, nullptr, !inPlace));
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_ino == before.st_ino, inPlace);

        auto third = openPicker();
        const auto picture = cellsOf(*third)[0]->currentImage();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(colourAt(picture, 0.1, 0.95), Colour::green) << "the old picture was shown for the new file";
        close(third);
    }
}

// A FIFO where a photo should be: the grid leaves its cell grey and a tap answers at once
// without a picture, neither waiting for a writer.
TEST_F(ImagePickerThumbnailTest, AFifoInTheLibraryKeepsItsPlaceholderAndIsNotWaitedOn) {
    const std::string photo = write("photo.jpg", PictureFiles::jpeg(64, 48));
    const std::string fifo = folder + "/fifo.jpg";
    ASSERT_TRUE(FifoInPlace::make(fifo));
    useLibrary({{photo, nullptr, false}, {fifo, nullptr, false}});
    auto recorder = std::make_shared<PickRecorder>();
    FifoInPlace::Watchdog watchdog(fifo);

    auto picker = std::make_shared<UIImagePickerController>();
    picker->delegate = recorder;
    host->present(picker, false);
    RunLoop::main().runUntilIdle();
    const auto cells = cellsOf(*picker);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_NE(cells[0]->currentImage(), nullptr);
    EXPECT_EQ(cells[1]->currentImage(), nullptr);
    EXPECT_FALSE(watchdog.fired()) << "the grid waited on the FIFO";

    picker->pickItem(1);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(watchdog.fired()) << "the pick waited on the FIFO";
    for (const auto& info : recorder->picks) EXPECT_EQ(info.originalImage, nullptr);
    close(picker);
}

TEST_F(ImagePickerThumbnailTest, APickerClosedOrGoneBeforeItsPicturesArriveIsLeftAlone) {
    std::vector<UIImagePickerLibraryItem> items;
    const auto bytes = PictureFiles::jpeg(64, 48);
    for (int i = 0; i < 30; ++i) items.push_back({write("IMG_" + std::to_string(i) + ".jpg", bytes), nullptr, false});
    useLibrary(items);

    auto closed = std::make_shared<UIImagePickerController>();
    host->present(closed, false);
    closed->dismiss(false);
    std::weak_ptr<UIImagePickerController> gone;
    {
        auto dropped = std::make_shared<UIImagePickerController>();
        dropped->view();
        gone = dropped;
    }
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(gone.expired()) << "the work in flight keeps the picker alive";
    const auto cells = cellsOf(*closed);
    const auto made = std::count_if(cells.begin(), cells.end(), [](const auto& cell) { return cell->currentImage(); });
    EXPECT_LT(made, 30) << "a closed picker went on making every picture";
}

// One picture at a time, so that the order of the work shows.
struct RecordingLoader {
    explicit RecordingLoader(std::size_t count) {
        std::vector<std::string> paths(count);
        for (std::size_t i = 0; i < count; ++i) paths[i] = std::to_string(i);
        paths[3].clear();  // a movie: nothing to make
        loader = std::make_shared<UIImagePickerThumbnailLoader>(
            paths, 8,
            [this](std::size_t index, const UIImageRef&) {
                delivered.push_back(index);
                if (onDelivery) onDelivery();
            },
            [this](const std::string& path, int) {
                std::lock_guard<std::mutex> lock(mutex);
                made.push_back(std::stoul(path));
                return UIImage::create(CGImage::createUnfilled(8, 8));
            },
            1);
    }
    std::shared_ptr<UIImagePickerThumbnailLoader> loader;
    std::mutex mutex;
    std::vector<std::size_t> made, delivered;
    std::function<void()> onDelivery;
};

std::vector<std::size_t> range(std::size_t first, std::size_t last, std::vector<std::size_t> skip = {3}) {
    std::vector<std::size_t> out;
    for (std::size_t i = first; i < last; ++i)
        if (std::find(skip.begin(), skip.end(), i) == skip.end()) out.push_back(i);
    return out;
}

std::vector<std::size_t> joined(std::initializer_list<std::vector<std::size_t>> parts) {
    std::vector<std::size_t> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST_F(ImagePickerThumbnailTest, CellsInViewComeFirstAndScrollingBringsTheNewOnesForward) {
    RecordingLoader still(20);
    still.loader->setVisible(9, 15);
    still.loader->start();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(still.made, joined({range(9, 15), range(0, 9), range(15, 20)}));
    EXPECT_EQ(still.delivered, still.made);

    // After two pictures the user scrolls to the end.
    RecordingLoader scrolled(20);
    scrolled.onDelivery = [&] {
        if (scrolled.delivered.size() == 2) scrolled.loader->setVisible(17, 20);
    };
    scrolled.loader->setVisible(0, 6);
    scrolled.loader->start();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(scrolled.made, joined({{0, 1}, range(17, 20), range(2, 17)}));

    // Stopped after one picture, nothing more is begun; started again, it takes up the rest.
    RecordingLoader stopped(6);
    stopped.onDelivery = [&] { stopped.loader->stop(); };
    stopped.loader->start();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(stopped.made, (std::vector<std::size_t>{0}));
    stopped.onDelivery = nullptr;
    stopped.loader->start();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(stopped.made, range(0, 6));
}

// Holds the work given to it until the test runs it, so that what is in flight together shows.
class HeldQueue final : public DispatchQueue {
public:
    void async(Block block) override { blocks_.push_back(std::move(block)); }
    void asyncAfter(double, Block block) override { async(std::move(block)); }
    void sync(Block block) override { block(); }
    const std::string& label() const override { return label_; }
    bool empty() const { return blocks_.empty(); }
    // Runs what is held now; what that leads to is held for the next call.
    void runHeld() {
        auto blocks = std::move(blocks_);
        blocks_.clear();
        for (auto& block : blocks) block();
    }

private:
    std::vector<Block> blocks_;
    std::string label_ = "held";
};

// Each path names what its decode promises: "300#1" promises 300 bytes. The budget is 400.
TEST_F(ImagePickerThumbnailTest, DecodesInFlightKeepWithinTheBudgetAndOneLargerGoesAlone) {
    const std::vector<std::size_t> promises{300, 300, 40, 40, 40, 40, 40, 40, 900, 40, 40};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < promises.size(); ++i) paths.push_back(std::to_string(promises[i]) + "#" + std::to_string(i));
    const auto workers = std::make_shared<HeldQueue>();
    std::vector<std::size_t> made;
    auto loader = std::make_shared<UIImagePickerThumbnailLoader>(
        paths, 8, nullptr,
        [&](const std::string& path, int) {
            made.push_back(std::stoul(path.substr(path.find('#') + 1)));
            return UIImage::create(CGImage::createUnfilled(8, 8));
        },
        4, [](const std::string& path, int) { return std::size_t(std::stoul(path)); }, 400, workers);
    loader->start();
    std::vector<std::vector<std::size_t>> together;
    while (!workers->empty()) {
        made.clear();
        workers->runHeld();
        together.push_back(made);
        RunLoop::main().runUntilIdle();
    }
    // The second large one waits for the first, then goes beside small ones; small ones go four
    // at a time; the one over the budget waits until nothing is in flight and has it to itself.
    const std::vector<std::vector<std::size_t>> expected{{0}, {1, 2, 3}, {4, 5, 6, 7}, {8}, {9, 10}};
    EXPECT_EQ(together, expected);
}

// What a decode promises follows how the picture is decoded for the grid: a JPEG reduced, a HEIF
// from a stored thumbnail large enough, a PNG or a HEIF without one at full size, each with its
// file. A FIFO promises nothing (it is not read) and is not waited on; a header that cannot be
// read promises more than any budget.
TEST(ImagePickerThumbnailPromise, FollowsTheDecodeTheGridWillMake) {
    const std::string folder = FileManager::defaultManager().homeDirectory() + "/Promises";
    FileManager::defaultManager().createDirectory(folder, true);
    const auto save = [&](const std::string& name, const PictureFiles::Bytes& bytes) {
        Data(bytes).writeToFile(folder + "/" + name);
        return folder + "/" + name;
    };
    constexpr std::size_t full = 800 * 600 * 4;  // the picture's own pixels, at full size
    const std::size_t atMost = std::numeric_limits<std::size_t>::max();
    const auto heicWithThumbnail = PictureFiles::heic(800, 600, 160);
    struct Row {
        const char* what;
        std::optional<PictureFiles::Bytes> file;
        std::size_t least, most;
    };
    const Row rows[] = {
        {"jpeg", PictureFiles::jpeg(800, 600), 200 * 150 * 4, full / 4},
        {"png", PictureFiles::png(800, 600, PictureFiles::PNGKind::rgb8), full, full * 4},
        {"heic with a thumbnail", heicWithThumbnail, 160 * 120 * 4, full / 4},
        {"heic without", PictureFiles::heic(800, 600), full, full * 4},
        {"damaged", PictureFiles::Bytes(4096, 0x42), atMost, atMost},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.file) continue;  // no HEVC encoder here
        const std::string path = save(std::string(row.what) + ".bin", *row.file);
        const std::size_t promise = UIImagePickerThumbnailLoader::promiseOf(path, 100);
        EXPECT_GE(promise, row.least);
        EXPECT_LE(promise, row.most);
        if (row.least < atMost) EXPECT_GE(promise, row.file->size()) << "the file read whole is not counted";
    }
    // Only the start of a file is read for it: a HEIF's boxes there tell its thumbnail.
    if (heicWithThumbnail && heicWithThumbnail->size() > 2048) {
        EXPECT_EQ(CGImageDecodeSize::predicted(heicWithThumbnail->data(), 2048, heicWithThumbnail->size(), 100),
                  (CGSize{160, 120}));
    }
    EXPECT_EQ(UIImagePickerThumbnailLoader::promiseOf(folder + "/missing.png", 100), 0u);
    const std::string fifo = folder + "/fifo.png";
    ASSERT_TRUE(FifoInPlace::make(fifo));
    EXPECT_EQ(FifoInPlace::withoutAWriter(fifo, [&] { return UIImagePickerThumbnailLoader::promiseOf(fifo, 100); }),
              std::optional<std::size_t>(0));
}

}  // namespace

namespace {

// Past its budget the cache lets the least recently used picture go, never the one just added.
TEST(ImagePickerThumbnailCache, KeepsTheRecentlyUsedWithinItsBudget) {
    const auto picture = [] { return UIImage::create(CGImage::createUnfilled(16, 16)); };  // 1 KiB
    UIImagePickerThumbnailCache cache(2048);
    const auto key = [](const char* path) { return UIImagePickerThumbnailCache::Key{path, 1, 100, 7, 1, 16}; };
    cache.insert(key("a"), picture());
    cache.insert(key("b"), picture());
    ASSERT_TRUE(cache.find(key("a")));  // a is now the more recent
    cache.insert(key("c"), picture());
    EXPECT_TRUE(cache.find(key("a")));
    EXPECT_FALSE(cache.find(key("b")));
    EXPECT_TRUE(cache.find(key("c")));
    // The same file at another time or size, another file under its name, or another side is
    // another picture.
    EXPECT_FALSE(cache.find({"a", 2, 100, 7, 1, 16}));
    EXPECT_FALSE(cache.find({"a", 1, 101, 7, 1, 16}));
    EXPECT_FALSE(cache.find({"a", 1, 100, 8, 1, 16}));
    EXPECT_FALSE(cache.find({"a", 1, 100, 7, 2, 16}));
    EXPECT_FALSE(cache.find({"a", 1, 100, 7, 1, 32}));

    UIImagePickerThumbnailCache small(512);
    small.insert(key("large"), picture());
    EXPECT_TRUE(small.find(key("large")));
}

// A picture made again for the same key takes its old one's place in the total, not a second one:
// two pictures within the budget stay, however often one of them was made.
TEST(ImagePickerThumbnailCache, APictureMadeAgainIsCountedOnce) {
    const auto picture = [] { return UIImage::create(CGImage::createUnfilled(16, 16)); };  // 1 KiB
    const auto key = [](const char* path) { return UIImagePickerThumbnailCache::Key{path, 1, 100, 7, 1, 16}; };
    UIImagePickerThumbnailCache cache(2048);
    for (int i = 0; i < 3; ++i) cache.insert(key("a"), picture());
    cache.insert(key("b"), picture());
    EXPECT_TRUE(cache.find(key("a")));
    EXPECT_TRUE(cache.find(key("b")));
}

}  // namespace
