// The image picker's grid: it shows at once with grey cells, and the pictures made on workers
// fill in, upright and filling their squares, those in view first, kept for the next picker.

#include "ControllerTestSupport.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIImagePickerThumbnailCache.h"
#include "Platform/UIKit/UIImagePickerThumbnailLoader.h"
#include "Platform/UIKit/UIScrollView.h"
#include "tests/Support/PictureFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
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

// A second picker finds the pictures made for the first; a file written since is read again.
TEST_F(ImagePickerThumbnailTest, PicturesAreKeptForTheNextPickerUntilTheirFileChanges) {
    const auto upright = PictureFiles::jpeg(300, 300), rotated = PictureFiles::jpeg(300, 300, 3);
    const std::size_t size = std::max(upright.size(), rotated.size()) + 16;
    const std::string path = write("photo.jpg", paddedTo(upright, size));
    useLibrary({{path, nullptr, false}});
    close(openPicker());

    // The file's bytes go bad but its size and time stay: the kept picture shows, at once.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    Data(PictureFiles::Bytes(std::size_t(before.st_size), 0)).writeToFile(path);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    auto again = std::make_shared<UIImagePickerController>();
    ASSERT_NE(cellsOf(*again)[0]->currentImage(), nullptr) << "the kept picture was not shown as the grid was built";
    host->present(again, false);
    RunLoop::main().runUntilIdle();
    close(again);

    // A new picture under the same name, same size, a later time: it is made anew.
    Data(paddedTo(rotated, size)).writeToFile(path);
    const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 10, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    auto third = openPicker();
    const auto picture = cellsOf(*third)[0]->currentImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(colourAt(picture, 0.1, 0.95), Colour::green) << "the old picture was shown for the new file";
    close(third);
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

}  // namespace

namespace {

// Past its budget the cache lets the least recently used picture go, never the one just added.
TEST(ImagePickerThumbnailCache, KeepsTheRecentlyUsedWithinItsBudget) {
    const auto picture = [] { return UIImage::create(CGImage::createUnfilled(16, 16)); };  // 1 KiB
    UIImagePickerThumbnailCache cache(2048);
    const auto key = [](const char* path) { return UIImagePickerThumbnailCache::Key{path, 1, 100, 16}; };
    cache.insert(key("a"), picture());
    cache.insert(key("b"), picture());
    ASSERT_TRUE(cache.find(key("a")));  // a is now the more recent
    cache.insert(key("c"), picture());
    EXPECT_TRUE(cache.find(key("a")));
    EXPECT_FALSE(cache.find(key("b")));
    EXPECT_TRUE(cache.find(key("c")));
    // The same file at another time or size, or for another side, is another picture.
    EXPECT_FALSE(cache.find({"a", 2, 100, 16}));
    EXPECT_FALSE(cache.find({"a", 1, 101, 16}));
    EXPECT_FALSE(cache.find({"a", 1, 100, 32}));

    UIImagePickerThumbnailCache small(512);
    small.insert(key("large"), picture());
    EXPECT_TRUE(small.find(key("large")));
}

}  // namespace
