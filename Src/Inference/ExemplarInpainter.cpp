/*
 * Fills the masked part of a picture with patches copied from its known part. The search runs on a
 * quarter-size copy: each round picks the most promising point on the edge of the hole, finds the
 * best matching source window, copies a small patch and shrinks the mask. Each match also adds the
 * matching full-size patch to weighted sums, from which the final pixels are averaged. The order
 * is prepare(), initializeThings(), runLoop(), generateInpaintedImage(), then returnImage(). The
 * active rectangle, the mask and the confidence map carry the state from one round to the next.
 */
#include "Src/Inference/ExemplarInpainter.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// A working point times 4 is the matching point in the full-size picture.
constexpr double kWorkingScale = 0.25;
// Differs from (-1, -1), which run() stores for a target that found no source.
const cv::Vec2i kNoEntry(-2, -2);

// Bounding box of the non-zero pixels of an 8-bit matrix inside a region; empty when none.
cv::Rect nonZeroBounds(const cv::Mat& mask, const cv::Rect& region) {
    // Rows are visited from top to bottom, so the last row with a hit is the maximum. Non-zero
    // pixels in columns 3 to 5 of rows 2 to 4 give the box (3, 2, 3, 3).
    int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
    for (int y = region.y; y < region.br().y; ++y) {
        const uchar* row = mask.ptr<uchar>(y);
        int first = -1, last = -1;
        for (int x = region.x; x < region.br().x; ++x)
            if (row[x]) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        minY = std::min(minY, y);
        maxY = y;
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
    }
    if (maxY < 0) return {};
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

cv::Rect grown(const cv::Rect& r, int by, const cv::Size& limit) {
    // An empty box must stay empty: growing it would create a region and keep the fill going with
    // nothing left to fill.
    if (r.empty()) return {};
    return cv::Rect(r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by) & cv::Rect(cv::Point(), limit);
}

}  // namespace

void ExemplarInpainter::prepare(const cv::Mat& pictureRGBA, const cv::Mat& maskRGBA) {
    cv::Mat picture, mask;
    cv::cvtColor(pictureRGBA, picture, cv::COLOR_RGBA2RGB);
    picture.convertTo(picture, CV_8UC3, 1, 0);
    cv::cvtColor(maskRGBA, mask, cv::COLOR_BGRA2GRAY);
    mask.convertTo(mask, CV_8UC1, 1, 0);

    cv::Mat borderedPicture, borderedMask;
    // The picture's border repeats its edge pixels, while the mask's border is 255 and so counts
    // as part of the hole until initializeThings() clears the outer strips.
    cv::copyMakeBorder(picture, borderedPicture, kBorder, kBorder, kBorder, kBorder, cv::BORDER_REPLICATE);
    cv::copyMakeBorder(mask, borderedMask, kBorder, kBorder, kBorder, kBorder, cv::BORDER_CONSTANT, cv::Scalar(255));

    largeInfo.image = borderedPicture;
    largeInfo.targetMask = borderedMask;
    largeInfo.patchSize = 28;
    largeInfo.halfPatchSize = 14;
    largeInfo.halfMatchSize = static_cast<int>(static_cast<float>(largeInfo.halfPatchSize) * 1.25f);

    // Linear scaling leaves in-between values along the mask's edge. Any value other than 0 still
    // counts as unfilled.
    cv::resize(borderedPicture, info.image, cv::Size(0, 0), kWorkingScale, kWorkingScale, cv::INTER_LINEAR);
    cv::resize(borderedMask, info.targetMask, cv::Size(0, 0), kWorkingScale, kWorkingScale, cv::INTER_LINEAR);
    info.patchSize = 7;
    info.halfPatchSize = 3;
    // 3 × 1.25 = 3.75 truncates to 3, so windows are compared and patches are copied at the same 7
    // × 7 size.
    info.halfMatchSize = static_cast<int>(static_cast<float>(info.halfPatchSize) * 1.25f);
}

void ExemplarInpainter::initializeThings() {
    const int h = info.halfMatchSize;
    // Assigning a cv::Mat shares its pixels, so everything written to _image and _targetMask below
    // also changes info.
    _image = info.image;
    _targetMask = info.targetMask;
    const int cols = _targetMask.cols, rows = _targetMask.rows;

    // The outer strips are never filled: no whole window fits around them.
    for (const cv::Rect& strip : {cv::Rect(0, 0, cols, h), cv::Rect(0, 0, h, rows), cv::Rect(cols - h, 0, cols, rows),
                                  cv::Rect(0, rows - h, cols, rows)})
        cv::rectangle(_targetMask, strip, cv::Scalar(0), cv::FILLED, cv::LINE_8);

    _sourceMask = 255 - _targetMask;
    // Must come before filling starts: it measures the hole in info.targetMask, which shares its
    // pixels with the mask that the fill clears.
    allocateAccumulators();
    // The default border value of the erosion does not wear away the picture's edge, so the edge
    // is set to zero by hand first.
    cv::rectangle(_sourceMask, cv::Rect(0, 0, cols, rows), cv::Scalar(0), h, cv::LINE_8);
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * h + 1, 2 * h + 1));
    // Erosion keeps the minimum over the window. A pixel therefore stays a source only if the
    // whole match window around it holds no zero, which lets the search read that window without
    // bounds checks.
    cv::erode(_sourceMask, _sourceMask, element, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
              cv::morphologyDefaultBorderValue());

    cv::Mat blurred, gx, gy;
    cv::blur(_image, blurred, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_DEFAULT);
    cv::Sobel(blurred, gx, CV_32F, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(blurred, gy, CV_32F, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    iso_illuminanceX.create(_image.size(), CV_32F);
    iso_illuminanceY.create(_image.size(), CV_32F);
    for (int y = 0; y < rows; ++y) {
        const cv::Vec3f* gxRow = gx.ptr<cv::Vec3f>(y);
        const cv::Vec3f* gyRow = gy.ptr<cv::Vec3f>(y);
        float* isoX = iso_illuminanceX.ptr<float>(y);
        float* isoY = iso_illuminanceY.ptr<float>(y);
        for (int x = 0; x < cols; ++x) {
            // 765 is 3 × 255: the sum becomes the mean of the channels on a 0 to 1 colour scale.
            const float sx = (gxRow[x][0] + gxRow[x][1] + gxRow[x][2]) / 765.0f;
            const float sy = (gyRow[x][0] + gyRow[x][1] + gyRow[x][2]) / 765.0f;
            // The gradient turned by 90 degrees, which is the direction along an edge. A purely
            // horizontal gradient (1, 0) becomes (0, 1), a vertical line.
            isoX[x] = -sy;
            isoY[x] = sx;
        }
    }

    // Known pixels start fully trusted and unfilled ones at 0; filled pixels later receive values
    // in between.
    _confidence = cv::Mat(_image.size(), CV_32F, cv::Scalar(1));
    _confidence.setTo(0, _targetMask);
    _borderMask = cv::Mat::zeros(_image.size(), CV_8U);
    _borderSobelX = cv::Mat::zeros(_image.size(), CV_32F);
    _borderSobelY = cv::Mat::zeros(_image.size(), CV_32F);

    // Valid centres run from stX up to but not including edX, and likewise for y, so a window of
    // half size h fits around each.
    stX = stY = h;
    edX = cols - h;
    edY = rows - h;

    templateClassifier = std::make_unique<TemplateClassifier>(_image, cv::Size(2 * h + 1, 2 * h + 1));
    replaced_ = cv::Mat(_image.size(), CV_32SC2, cv::Scalar(kNoEntry[0], kNoEntry[1]));
    searchSpace = 64;
    // updateActiveRect() looks only inside the current rectangle, so it has to start as the whole
    // picture.
    activeRect_ = cv::Rect(0, 0, cols, rows);
    frontRect_ = cv::Rect();
    updateActiveRect();
}

// The search radius shrinks with the hole: 4000 pixels left give 10 + 54 × 0.5 = 37, and from 8000
// upwards it stays at 64.
float ExemplarInpainter::getSearchSpaceForRegion(int remaining) {
    if (remaining > 8000) return 64;
    return static_cast<float>(10 + 54 * (remaining / 8000.0));
}

int ExemplarInpainter::remainingTargetCount() const {
    return activeRect_.empty() ? 0 : cv::countNonZero(_targetMask(activeRect_));
}

// Returns false when there was nothing to fill. Otherwise it repeats run() until the mask is
// clear; the last progress value is then 1. Each round has to clear at least one mask pixel, or
// the loop would not end.
bool ExemplarInpainter::runLoop(const std::function<void(float)>& progress) {
    const int total = remainingTargetCount();
    if (total == 0) {
        if (progress) progress(1.0f);
        return false;
    }
    for (;;) {
        const int remaining = remainingTargetCount();
        searchSpace = static_cast<int>(std::ceil(getSearchSpaceForRegion(remaining)));
        if (progress) progress(static_cast<float>(1.0 - static_cast<double>(remaining) / total));
        if (remaining <= 0) break;
        run();
    }
    return true;
}

// One round: rank the front, choose a target, find its source, copy, shrink. The steps depend on
// each other in this order, as the ranking leaves its results in _borderMask, frontRect_ and
// _confidence.
void ExemplarInpainter::run() {
    updateBorderPointsPriority();
    const std::optional<cv::Point> target = getTargetLocation();
    if (!target) {
        // No front pixel can be ranked: the rest cannot be filled by this method, so
        // end the fill instead of looping on a target that clears nothing.
        if (!activeRect_.empty()) _targetMask(activeRect_).setTo(0);
        updateActiveRect();
        return;
    }
    cv::Point source = getSourceLocationForLocation(*target, true);
    // The second search drops the classifier's pruning, so a target is left without a source only
    // if the window really offers none.
    if (source.x == -1) source = getSourceLocationForLocation(*target, false);
    // Recorded even when the source is (-1, -1); later searches skip such an entry.
    setReplacedPoint(*target, source);
    propagateFromPoint(*target, source);
    updateActiveRect();
}

void ExemplarInpainter::updateActiveRect() {
    // The hole only shrinks during the fill, so searching inside the old box is enough. The extra
    // pixel takes in the front, which lies just outside the hole.
    activeRect_ = grown(nonZeroBounds(_targetMask, activeRect_), 1, _targetMask.size());
}

cv::Rect ExemplarInpainter::scanRect() const {
    return activeRect_ & cv::Rect(stX, stY, edX - stX, edY - stY);
}

// Marks the front and refreshes its confidence. getTargetLocation() relies on both, so it has to
// run after this.
void ExemplarInpainter::updateBorderPointsPriority() {
    // Front pixels lie within one pixel of the remaining target: filter only there.
    if (!frontRect_.empty()) _borderMask(frontRect_).setTo(0);
    frontRect_ = activeRect_;
    if (frontRect_.empty()) return;
    cv::Mat front = _borderMask(frontRect_);
    // The result lands in _borderMask because the view already has the right size and type.
    // Negative values are stored as 0, so a pixel fully in the hole is never marked. A known pixel
    // with one 255 on a diagonal gives 2 × 255 = 510, stored as 255.
    cv::Laplacian(_targetMask(frontRect_), front, CV_8U, 3, 1, 0, cv::BORDER_REPLICATE);

    const cv::Rect scan = scanRect();
    const int h = info.halfPatchSize;
    for (int y = scan.y; y < scan.br().y; ++y) {
        const uchar* border = _borderMask.ptr<uchar>(y);
        for (int x = scan.x; x < scan.br().x; ++x) {
            if (!border[x]) continue;
            // Writes land during the scan: later pixels average over refreshed values.
            const cv::Mat patch = centeredPatch(_confidence, y, x, h);
            double sum = 0;
            for (int r = 0; r < patch.rows; ++r) {
                const float* row = patch.ptr<float>(r);
                for (int c = 0; c < patch.cols; ++c) sum += row[c];
            }
            // Mean confidence of the patch. With 29 of 49 pixels known at 1 and the rest 0, the
            // result is about 0.59, so points with more known surroundings rank higher.
            _confidence.at<float>(y, x) = static_cast<float>(sum / (patch.rows * patch.cols));
        }
    }
}

// Priority is confidence times how strongly an edge in the picture runs into the hole. Nothing is
// returned when no front pixel has a priority above 0.
std::optional<cv::Point> ExemplarInpainter::getTargetLocation() {
    cv::Point result(0, 0);
    float best = 0;
    if (frontRect_.empty()) return std::nullopt;
    // These are views, so the filters below write into the full-size matrices that the loop then
    // indexes with picture coordinates.
    cv::Mat sobelX = _borderSobelX(frontRect_), sobelY = _borderSobelY(frontRect_);
    cv::Sobel(_targetMask(frontRect_), sobelX, CV_32F, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(_targetMask(frontRect_), sobelY, CV_32F, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);

    const cv::Rect scan = scanRect();
    for (int y = scan.y; y < scan.br().y; ++y) {
        const uchar* border = _borderMask.ptr<uchar>(y);
        const float* nxRow = _borderSobelX.ptr<float>(y);
        const float* nyRow = _borderSobelY.ptr<float>(y);
        const float* isoX = iso_illuminanceX.ptr<float>(y);
        const float* isoY = iso_illuminanceY.ptr<float>(y);
        const float* confidence = _confidence.ptr<float>(y);
        for (int x = scan.x; x < scan.br().x; ++x) {
            if (!border[x]) continue;
            float nx = nxRow[x], ny = nyRow[x];
            // The mask's gradient is the normal of the front. It is scaled to length 1 so that
            // only its direction counts; a zero gradient stays zero to avoid dividing by 0.
            const float dot = nx * nx + ny * ny;
            if (dot == 0) {
                nx = ny = 0;
            } else {
                const float length = std::sqrt(dot);
                nx /= length;
                ny /= length;
            }
            // The small constant keeps the priority above 0 in flat areas, where confidence alone
            // then decides.
            const float data = std::fabs(nx * isoX[x] + ny * isoY[x]) + 0.0001f;
            const float priority = confidence[x] * data;
            // The strict comparison lets the first pixel in scan order win a tie, which keeps the
            // result repeatable.
            if (priority > best) {
                best = priority;
                result = cv::Point(x, y);
            }
        }
    }
    if (best > 0) return result;
    return std::nullopt;
}

// Sums the absolute channel differences over the known pixels. All three matrices need the
// template's size, with three channels in the first two. A known pixel (10, 20, 30) against (12,
// 20, 25) adds 7.
float ExemplarInpainter::maskedL1(const cv::Mat& templ, const cv::Mat& window, const cv::Mat& known) {
    int sum = 0;
    for (int r = 0; r < templ.rows; ++r) {
        const uchar* a = templ.ptr<uchar>(r);
        const uchar* b = window.ptr<uchar>(r);
        const uchar* m = known.ptr<uchar>(r);
        for (int c = 0; c < templ.cols; ++c)
            if (m[c])
                for (int k = 0; k < 3; ++k) sum += std::abs(int(a[3 * c + k]) - int(b[3 * c + k]));
    }
    return static_cast<float>(sum);
}

// Finds the point whose surroundings best match the known pixels around t, within searchSpace
// pixels. It first measures every candidate and then chooses; (-1, -1) means that none qualified.
cv::Point ExemplarInpainter::getSourceLocationForLocation(cv::Point t, bool shouldUseFilter) {
    const int h = info.halfMatchSize;
    cv::Point result(-1, -1);
    float bestDistance = FLT_MAX;

    const cv::Mat templ = centeredPatch(_image, t.y, t.x, h);
    // The comparison makes a new mask, 255 where the pixel is already filled or was never missing.
    // Unfilled pixels take no part in the match.
    const cv::Mat known = centeredPatch(_targetMask, t.y, t.x, h) == 0;
    if (shouldUseFilter) templateClassifier->initializePruningWithTemplate(templ, known);

    // The masked L1 distance over precomputed known offsets, without views or allocation.
    knownOffsets_.clear();
    knownValues_.clear();
    const int step = static_cast<int>(_image.step1());
    for (int r = 0; r < known.rows; ++r)
        for (int c = 0; c < known.cols; ++c)
            if (known.at<uchar>(r, c)) {
                knownOffsets_.emplace_back(c - h, r - h);
                const cv::Vec3b& v = templ.at<cv::Vec3b>(r, c);
                for (int k = 0; k < 3; ++k) knownValues_.push_back(v[k]);
            }
    const size_t knownCount = knownOffsets_.size();
    knownByteOffsets_.resize(knownCount);
    // Turns each offset into a byte distance from the window's centre. With 300 bytes per row, one
    // row up and two pixels right is -300 + 6 = -294.
    for (size_t i = 0; i < knownCount; ++i) knownByteOffsets_[i] = knownOffsets_[i].y * step + knownOffsets_[i].x * 3;
    const int* offsets = knownByteOffsets_.data();
    const uchar* base = _image.data;

    const int y0 = std::max(t.y - searchSpace, stY), y1 = std::min(t.y + searchSpace, edY - 1);
    const int x0 = std::max(t.x - searchSpace, stX), x1 = std::min(t.x + searchSpace, edX - 1);
    if (y1 < y0 || x1 < x0) return result;
    const int rows = y1 - y0 + 1, cols = x1 - x0 + 1;
    candidateDistances_.resize(static_cast<size_t>(rows) * cols);
    candidatePoints_.resize(candidateDistances_.size());

    // Distances are independent of each other, so rows of the window are measured in
    // parallel; the choice below walks them in scan order, exactly as one scan would.
    auto measureRows = [&](const cv::Range& range) {
        for (int row = range.start; row < range.end; ++row) {
            const int y = y0 + row;
            const uchar* sourceRow = _sourceMask.ptr<uchar>(y);
            const cv::Vec2i* replacedRow = replaced_.ptr<cv::Vec2i>(y);
            float* distances = &candidateDistances_[static_cast<size_t>(row) * cols];
            cv::Point* points = &candidatePoints_[static_cast<size_t>(row) * cols];
            for (int x = x0; x <= x1; ++x) {
                float& d = distances[x - x0];
                // Infinity marks a position that was skipped. The point vector keeps old values
                // there, so the choice below must test the distance before reading the point.
                d = INFINITY;
                cv::Point c(x, y);
                // This position is not a source itself, but if it was an earlier target, the
                // source that served it is tried instead. Neighbouring targets can thus continue
                // the same piece of picture, even from beyond the search window.
                if (sourceRow[x] == 0) {
                    const cv::Vec2i entry = replacedRow[x];
                    if (entry == kNoEntry || (entry[0] == -1 && entry[1] == -1)) continue;
                    c = cv::Point(entry[0], entry[1]);
                }
                // The classifier takes the window's top left corner, not its centre.
                if (shouldUseFilter && !templateClassifier->isCandidate(c.x - h, c.y - h, templ)) continue;
                const uchar* centre = base + c.y * step + c.x * 3;
                int sum = 0;
                for (size_t i = 0; i < knownCount; ++i) {
                    const uchar* p = centre + offsets[i];
                    const int* v = &knownValues_[3 * i];
                    sum += std::abs(p[0] - v[0]) + std::abs(p[1] - v[1]) + std::abs(p[2] - v[2]);
                }
                d = static_cast<float>(sum);
                points[x - x0] = c;
            }
        }
    };
    // Each row writes only its own slice of the two vectors, so the threads need no lock. Windows
    // of fewer than 32 rows are measured on the calling thread.
    if (rows >= 32) cv::parallel_for_(cv::Range(0, rows), measureRows, 4);
    else measureRows(cv::Range(0, rows));

    for (size_t i = 0; i < candidateDistances_.size(); ++i) {
        const float d = candidateDistances_[i];
        if (std::isinf(d)) continue;
        const cv::Point c = candidatePoints_[i];
        // The smallest difference wins. On a tie the candidate nearer to the target is taken: of
        // two at 120, one 9 pixels away and one 5, the second wins.
        if (d < bestDistance) {
            bestDistance = d;
            result = c;
        } else if (std::fabs(d - bestDistance) < 0.00001f && distanceFromPoint(t, c) < distanceFromPoint(t, result)) {
            bestDistance = d;
            result = c;
        }
    }
    return result;
}

// Copies the source patch into the unfilled pixels around t, then marks them as filled. The known
// pixels of the patch keep their values.
void ExemplarInpainter::propagateFromPoint(cv::Point t, cv::Point s) {
    const int h = info.halfPatchSize;
    cv::Mat m = centeredPatch(_targetMask, t.y, t.x, h);
    const cv::Mat sourcePatch = centeredPatch(_image, s.y, s.x, h);
    // centeredPatch() cuts patches at the picture's edge. A missing source (-1, -1) yields a 3 × 3
    // patch against the target's 7 × 7, so nothing is copied.
    if (sourcePatch.size() == m.size()) {
        sourcePatch.copyTo(centeredPatch(_image, t.y, t.x, h), m);
        centeredPatch(iso_illuminanceX, s.y, s.x, h).copyTo(centeredPatch(iso_illuminanceX, t.y, t.x, h), m);
        centeredPatch(iso_illuminanceY, s.y, s.x, h).copyTo(centeredPatch(iso_illuminanceY, t.y, t.x, h), m);
        // The new pixels inherit the confidence of the target point, which
        // updateBorderPointsPriority() has just averaged. Confidence therefore tends to fall
        // towards the middle of the hole.
        const float c = _confidence.at<float>(t);
        centeredPatch(_confidence, t.y, t.x, h).setTo(c, m);
        updateWeightSourcePoint(s, t);
    }
    // Comes last because m is a view of the mask that the copies above use. It runs without a
    // source too, so that the round still makes progress.
    m.setTo(0);
}

// Adds the full-size patch around the source to the sums around the target. Reading
// largeInfo.image here gives the original pixels, since they are not overwritten until
// generateInpaintedImage().
void ExemplarInpainter::updateWeightSourcePoint(cv::Point s, cv::Point t) {
    const int H = largeInfo.halfPatchSize;
    const cv::Point S(static_cast<int>(s.x / kWorkingScale), static_cast<int>(s.y / kWorkingScale));
    const cv::Point T(static_cast<int>(t.x / kWorkingScale), static_cast<int>(t.y / kWorkingScale));
    const float sigma = static_cast<float>(H * H);
    // Every offset moves both points alike, so the weight is the same for the whole window.
    const float d = distanceFromPoint(S, T);
    // Falls very slowly with distance: sigma is 14 × 14 = 196, so points 100 pixels apart still
    // get exp(-100 / 76832), about 0.999. Overlapping patches count almost equally.
    const float w = static_cast<float>(std::exp(-d / (2.0 * static_cast<double>(sigma) * sigma)));
    const int rows = largeInfo.image.rows, cols = largeInfo.image.cols;
    for (int dy = -H; dy <= H; ++dy) {
        const int py = S.y + dy, qy = T.y + dy;
        if (py < 0 || py >= rows || qy < 0 || qy >= rows) continue;
        const cv::Vec3b* source = largeInfo.image.ptr<cv::Vec3b>(py);
        cv::Vec3f* sum = weight.ptr<cv::Vec3f>(qy);
        cv::Vec3f* count = weightCount.ptr<cv::Vec3f>(qy);
        for (int dx = -H; dx <= H; ++dx) {
            const int px = S.x + dx, qx = T.x + dx;
            if (px < 0 || px >= cols || qx < 0 || qx >= cols) continue;
            for (int k = 0; k < 3; ++k) {
                sum[qx][k] += w * source[px][k];
                count[qx][k] += w;
            }
        }
    }
}

// The buffers come from calloc(), so they have to go back through free() rather than delete.
void ExemplarInpainter::FreeDeleter::operator()(void* p) const { std::free(p); }

void ExemplarInpainter::allocateAccumulators() {
    const int rows = largeInfo.image.rows, cols = largeInfo.image.cols;
    // Widening the first factor makes the whole product size_t, so a large picture does not
    // overflow int.
    const size_t count = static_cast<size_t>(rows) * cols * 3;
    weightBuffer_.reset(static_cast<float*>(std::calloc(count, sizeof(float))));
    weightCountBuffer_.reset(static_cast<float*>(std::calloc(count, sizeof(float))));
    if (!weightBuffer_ || !weightCountBuffer_) throw std::bad_alloc();
    // These matrices only point into the buffers and do not own them, so they must not be used
    // after the buffers are reset.
    weight = cv::Mat(rows, cols, CV_32FC3, weightBuffer_.get());
    weightCount = cv::Mat(rows, cols, CV_32FC3, weightCountBuffer_.get());

    // Targets and their sources lie inside the working target; patches reach 14 pixels
    // (plus the rounding of the quarter scale) around a target centre.
    const cv::Rect target = nonZeroBounds(info.targetMask, cv::Rect(0, 0, info.targetMask.cols, info.targetMask.rows));
    const int scale = static_cast<int>(1 / kWorkingScale);
    const cv::Rect scaled(target.x * scale, target.y * scale, target.width * scale, target.height * scale);
    // The margin is 14 + 4 = 18. A hole from working column 10 starts at 40, and the box at 22; a
    // front point at column 9 maps to 36, and its patch also begins at 22.
    accumulationRect_ = grown(scaled, largeInfo.halfPatchSize + scale, largeInfo.image.size());
}

// Divides each sum by its total weight to get the mean of all patches that covered the pixel. This
// replaces pixels just outside the hole as well, which blends the seam. Pixels that no patch
// reached keep their original colour.
void ExemplarInpainter::generateInpaintedImage() {
    const cv::Rect area = accumulationRect_;
    for (int y = area.y; y < area.br().y; ++y) {
        cv::Vec3b* pixel = largeInfo.image.ptr<cv::Vec3b>(y);
        const cv::Vec3f* sum = weight.ptr<cv::Vec3f>(y);
        const cv::Vec3f* count = weightCount.ptr<cv::Vec3f>(y);
        for (int x = area.x; x < area.br().x; ++x) {
            if (!(count[x][0] > 0)) continue;
            for (int k = 0; k < 3; ++k) pixel[x][k] = static_cast<uchar>(static_cast<int>(sum[x][k] / count[x][k]));
        }
    }
}

cv::Mat ExemplarInpainter::returnImage() {
    // From here on the stored picture has four channels, while the other steps read it as three.
    // Call this once per prepare(), after generateInpaintedImage().
    cv::cvtColor(largeInfo.image, largeInfo.image, cv::COLOR_RGB2RGBA);
    // Cuts the added border off again. The result is a view that shares its pixels with
    // largeInfo.image.
    return largeInfo.image(cv::Rect(kBorder, kBorder, largeInfo.image.cols - 2 * kBorder,
                                    largeInfo.image.rows - 2 * kBorder));
}

// Returns a view, so writing to it changes the matrix. Parts beyond the edge are cut off: centre 1
// with half size 3 would start at -2, so it starts at 0 and is 5 wide instead of 7. Callers that
// pair two patches must allow for different sizes.
cv::Mat ExemplarInpainter::centeredPatch(const cv::Mat& mat, int centerY, int centerX, int halfPatchSize) {
    const int left = centerX - halfPatchSize, top = centerY - halfPatchSize;
    const int clampedLeft = std::min(std::max(left, 0), mat.cols - 1);
    const int clampedTop = std::min(std::max(top, 0), mat.rows - 1);
    int width = 2 * halfPatchSize + 1 - std::abs(clampedLeft - left);
    int height = 2 * halfPatchSize + 1 - std::abs(clampedTop - top);
    width = std::min(std::max(width, 0), mat.cols - clampedLeft);
    height = std::min(std::max(height, 0), mat.rows - clampedTop);
    return mat(cv::Rect(clampedLeft, clampedTop, width, height));
}

bool ExemplarInpainter::isPointInside(cv::Point p, int rowCount, int colCount) {
    return p.x >= 0 && p.x < colCount && p.y >= 0 && p.y < rowCount;
}

float ExemplarInpainter::distanceFromPoint(cv::Point a, cv::Point b) {
    const float dx = static_cast<float>(a.x - b.x), dy = static_cast<float>(a.y - b.y);
    return std::sqrt(dx * dx + dy * dy);
}

std::string ExemplarInpainter::getStringFromPoint(cv::Point p) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%d", p.x, p.y);
    return text;
}

// Reverses getStringFromPoint(): "3:7" gives (3, 7). Without a colon the whole text is x and y is
// 0, and text that is not a number reads as 0.
cv::Point ExemplarInpainter::getPointFromString(const std::string& text) {
    const size_t colon = text.find(':');
    const std::string first = text.substr(0, colon);
    const std::string second = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    return {std::atoi(first.c_str()), std::atoi(second.c_str())};
}

std::optional<std::string> ExemplarInpainter::replacedPoint(cv::Point target) const {
    if (replaced_.empty() || !isPointInside(target, replaced_.rows, replaced_.cols)) return std::nullopt;
    const cv::Vec2i entry = replaced_.at<cv::Vec2i>(target);
    // Only a point that was never a target is absent. A target that found no source returns
    // "-1:-1".
    if (entry == kNoEntry) return std::nullopt;
    return getStringFromPoint({entry[0], entry[1]});
}

// The target must lie inside the matrix. A later source for the same target replaces the earlier
// one.
void ExemplarInpainter::setReplacedPoint(cv::Point target, cv::Point source) {
    replaced_.at<cv::Vec2i>(target) = cv::Vec2i(source.x, source.y);
}

// For changes made to the mask outside the fill: new pixels may lie beyond the current box, so the
// search starts again from the whole picture.
void ExemplarInpainter::targetMaskChanged() {
    activeRect_ = cv::Rect(0, 0, _targetMask.cols, _targetMask.rows);
    updateActiveRect();
}
