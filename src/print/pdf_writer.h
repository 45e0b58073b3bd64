#pragma once

#include "base/error.h"
#include "base/geometry.h"
#include "gfx/bitmap32.h"
#include "model/value_types.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vellora::print {

class PdfError : public Error {
public:
    using Error::Error;
};

// A small PDF 1.4 writer for print output: pages of a size in millimetres, raster images
// embedded once (Flate, with a soft mask when they carry alpha) and placed by reference as
// often as wanted, thin vector lines and frames for cut marks, and the trim and bleed boxes
// a print shop reads. Images are compressed on a worker thread while the caller renders
// the next one. The file appears only when finish() succeeds: it is written beside the
// target and renamed over it.
class PdfWriter {
public:
    explicit PdfWriter(std::filesystem::path target);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    // Adds an image; alpha below 255 anywhere gives it a soft mask. Returns its handle.
    int addImage(const Bitmap32 &bitmap);
    int addImage(Bitmap32 &&bitmap);

    // Coordinates are millimetres from the page's top-left corner.
    void beginPage(float width, float height);
    // The finished size inside the page, with the bleed area round it (cards with bleed).
    void setTrimAndBleed(const DocRect &trim, const DocRect &bleed);
    void drawImage(int image, const DocRect &box);
    void strokeLine(DocPoint from, DocPoint to, float width, Color color);
    void strokeRect(const DocRect &rect, float width, Color color);
    void endPage();

    int pageCount() const { return int(m_pages.size()); }
    // Writes the file; nothing is left behind on failure.
    void finish();

private:
    struct ImageJob {
        int index;
        Bitmap32 bitmap;
    };
    struct EncodedImage {
        int width = 0, height = 0;
        std::string rgb;   // deflated
        std::string alpha; // deflated; empty without a soft mask
        bool done = false;
    };
    struct PageData {
        float width, height;
        std::optional<DocRect> trim, bleed;
        std::string content;
        std::vector<int> images;
    };

    void worker();
    std::string number(double value) const;
    void requirePage() const;

    std::filesystem::path m_target;
    std::vector<PageData> m_pages;
    bool m_inPage = false;

    std::mutex m_mutex;
    std::condition_variable m_wake, m_doneCv;
    std::deque<ImageJob> m_jobs;
    std::vector<EncodedImage> m_images;
    std::string m_failure;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace vellora::print
