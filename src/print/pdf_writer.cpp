/*
 * Collects pages as text in memory while one worker thread compresses the images, then writes the
 * whole PDF at the end. addImage() queues a bitmap and returns its index in m_images; the drawing
 * methods append operators to the last entry of m_pages and refer to images by that index.
 * finish() waits for the worker, numbers the objects and writes them with their byte offsets.
 * m_mutex guards the queue, the image results, the failure text and the stop flag, while the pages
 * are touched by the caller's side alone and have no lock. Drawing needs an open page.
 */
#include "print/pdf_writer.h"

#include "raster/raster_io.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace vellora::print {

namespace {

// PDF measures in points, 72 to the inch of 25.4 mm: an A4 width of 210 mm becomes 595.276.
constexpr double kPointsPerMm = 72.0 / 25.4;

std::string deflate(const std::string &raw)
{
    // Fast compression: print rasters are large and mostly flat; level 3 keeps most of the
    // gain of the default at a fraction of its time.
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.data()),
                  uLong(raw.size()), 3) != Z_OK)
        throw PdfError("Could not compress an image of the PDF");
    out.resize(size);
    return out;
}

} // namespace

PdfWriter::PdfWriter(std::filesystem::path target) : m_target(std::move(target))
{
    // Started in the body, when the mutex, the queue and the flags that worker() uses already
    // exist.
    m_thread = std::thread([this] { worker(); });
}

// Queued images are dropped, but one being compressed is finished before join() returns. Without
// the join, destroying a running std::thread would end the program.
PdfWriter::~PdfWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void PdfWriter::worker()
{
    for (;;) {
        ImageJob job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // With an empty queue the wait ends only when m_stop is set, so this is the way out of
            // the thread.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The compression runs without the lock, so the caller can queue more images meanwhile.
        EncodedImage encoded;
        std::string failure;
        // An exception leaving the thread would end the program; its text is kept instead and
        // thrown by finish() on the caller's thread.
        try {
            const Bitmap32 &b = job.bitmap;
            const std::size_t n = std::size_t(b.width()) * std::size_t(b.height());
            std::string rgb(n * 3, '\0'), alpha(n, '\0');
            bool translucent = false;
            const Color32 *p = b.bits();
            for (std::size_t i = 0; i < n; ++i) {
                // Colour under full transparency is never seen: zero compresses best.
                const Color32 c = (p[i] >> 24) ? p[i] : 0;
                // Colour and alpha go to separate strings because PDF stores the mask as an image
                // of its own. A pixel 0x80FF4020 gives FF 40 20 here and 80 in alpha.
                rgb[i * 3] = char((c >> 16) & 0xFF);
                rgb[i * 3 + 1] = char((c >> 8) & 0xFF);
                rgb[i * 3 + 2] = char(c & 0xFF);
                alpha[i] = char(c >> 24);
                translucent |= (c >> 24) != 0xFF;
            }
            encoded.width = b.width();
            encoded.height = b.height();
            encoded.rgb = deflate(rgb);
            // A fully opaque image keeps alpha empty, which is how finish() knows to write no
            // mask.
            if (translucent)
                encoded.alpha = deflate(alpha);
        } catch (const std::exception &e) {
            failure = e.what();
        }
        {
            std::lock_guard lock(m_mutex);
            // Set after a failure too, or finish() would wait for this image forever.
            encoded.done = true;
            m_images[std::size_t(job.index)] = std::move(encoded);
            // The first failure is the one reported.
            if (!failure.empty() && m_failure.empty())
                m_failure = failure;
        }
        // Wakes addImage() waiting for room in the queue as well as finish() waiting for the last
        // image.
        m_doneCv.notify_all();
    }
}

// Copies the bitmap for callers that keep theirs; the other overload takes it over without a copy.
int PdfWriter::addImage(const Bitmap32 &bitmap) { return addImage(Bitmap32(bitmap)); }

int PdfWriter::addImage(Bitmap32 &&bitmap)
{
    if (bitmap.isEmpty())
        throw PdfError("An empty image cannot go into a PDF");
    int index = 0;
    {
        std::unique_lock lock(m_mutex);
        // Keep the queue short: the renderer waits rather than piling up raw rasters.
        m_doneCv.wait(lock, [this] { return m_jobs.size() < 4; });
        index = int(m_images.size());
        // The empty entry is made under the same lock as the job, so the worker finds a place for
        // its result.
        m_images.emplace_back();
        m_jobs.push_back({index, std::move(bitmap)});
    }
    m_wake.notify_one();
    return index;
}

// Rounds to three decimals and strips trailing zeros: 63 mm is 178.5826... points and is written
// as 178.583.
std::string PdfWriter::number(double value) const
{
    const double rounded = std::round(value * 1000) / 1000;
    char buf[64];
    // to_chars() ignores the locale, so the decimal sign stays a point, and the fixed form avoids
    // exponents, which PDF does not allow. The test for zero turns -0 into 0.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded == 0 ? 0.0 : rounded, std::chars_format::fixed);
    std::string s = ec == std::errc() ? std::string(buf, end) : std::string("0");
    // Only digits after a point may be stripped; otherwise 100 would become 1.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

void PdfWriter::requirePage() const
{
    if (!m_inPage)
        throw PdfError("No PDF page is open");
}

void PdfWriter::beginPage(float width, float height)
{
    // A page still open is closed first, so calling endPage() between pages is optional.
    if (m_inPage)
        endPage();
    // The negated tests also reject NaN. 5080 mm is 200 inches or 14400 points, the customary
    // upper limit for a PDF page.
    if (!(width > 0) || !(height > 0) || width > 5080 || height > 5080)
        throw PdfError("A PDF page must be between 0 and 5080 mm on each side");
    m_pages.push_back({width, height, std::nullopt, std::nullopt, {}, {}});
    m_inPage = true;
}

// Only stores the boxes for the open page; finish() converts them. A second call replaces the
// first.
void PdfWriter::setTrimAndBleed(const DocRect &trim, const DocRect &bleed)
{
    requirePage();
    m_pages.back().trim = trim;
    m_pages.back().bleed = bleed;
}

void PdfWriter::drawImage(int image, const DocRect &box)
{
    requirePage();
    // Only addImage() changes the size of m_images; the worker just assigns to entries that exist.
    if (image < 0 || image >= int(m_images.size()))
        throw PdfError("No such PDF image");
    PageData &page = m_pages.back();
    const double w = box.width() * kPointsPerMm, h = box.height() * kPointsPerMm;
    // PDF counts y upwards from the bottom edge, so the lower edge of the box is measured from
    // there: on a page 297 mm high, a bottom at 50 mm gives 247 mm, or 700.157 points.
    const double x = box.left * kPointsPerMm, y = (page.height - box.bottom) * kPointsPerMm;
    // An image fills a unit square, which the matrix scales to w by h and moves to x, y. q and Q
    // keep the matrix from affecting later drawing.
    page.content += "q " + number(w) + " 0 0 " + number(h) + ' ' + number(x) + ' ' + number(y) + " cm /Im" +
                    std::to_string(image) + " Do Q\n";
    // Noted once per placement; finish() removes the repeats.
    page.images.push_back(image);
}

namespace {

// PDF colour parts run from 0 to 1, so 255 becomes 1 and 128 becomes 0.502. The formatter is
// passed in because number() is a member.
std::string colorOperands(Color color, const auto &num)
{
    const Color c = resolveColor(color);
    return num(redOf(c) / 255.0) + " " + num(greenOf(c) / 255.0) + " " + num(blueOf(c) / 255.0);
}

} // namespace

void PdfWriter::strokeLine(DocPoint from, DocPoint to, float width, Color color)
{
    requirePage();
    PageData &page = m_pages.back();
    auto num = [this](double v) { return number(v); };
    // The cap style 0 J ends the line exactly at its two points, without adding to its length.
    page.content += "q " + colorOperands(color, num) + " RG " + number(width * kPointsPerMm) + " w 0 J " +
                    number(from.x * kPointsPerMm) + ' ' + number((page.height - from.y) * kPointsPerMm) + " m " +
                    number(to.x * kPointsPerMm) + ' ' + number((page.height - to.y) * kPointsPerMm) + " l S Q\n";
}

void PdfWriter::strokeRect(const DocRect &rect, float width, Color color)
{
    requirePage();
    PageData &page = m_pages.back();
    auto num = [this](double v) { return number(v); };
    // The re operator starts from the lower left corner, hence rect.bottom. The line is centred on
    // the edge, so a 0.2 mm line reaches 0.1 mm outside the rectangle.
    page.content += "q " + colorOperands(color, num) + " RG " + number(width * kPointsPerMm) + " w " +
                    number(rect.left * kPointsPerMm) + ' ' + number((page.height - rect.bottom) * kPointsPerMm) + ' ' +
                    number(rect.width() * kPointsPerMm) + ' ' + number(rect.height() * kPointsPerMm) + " re S Q\n";
}

void PdfWriter::endPage() { m_inPage = false; }

void PdfWriter::finish()
{
    if (m_inPage)
        endPage();
    if (m_pages.empty())
        throw PdfError("A PDF needs at least one page");
    {
        std::unique_lock lock(m_mutex);
        // Once every image is done the worker has nothing left to store, so the code below reads
        // m_images without the lock.
        m_doneCv.wait(lock, [this] {
            for (const EncodedImage &e : m_images)
                if (!e.done)
                    return false;
            return true;
        });
        if (!m_failure.empty())
            throw PdfError(m_failure);
    }

    // Object numbers: 1 catalog, 2 page tree, then per image one or two, then per page two.
    std::vector<int> imageObject(m_images.size()), maskObject(m_images.size(), 0);
    // Numbers are fixed before writing, because objects refer to later ones. Two images, the first
    // with alpha, and one page give image 3, mask 4, image 5, page 6 and its content 7, leaving
    // next at 8.
    int next = 3;
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        imageObject[i] = next++;
        if (!m_images[i].alpha.empty())
            maskObject[i] = next++;
    }
    std::vector<int> pageObject(m_pages.size());
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        pageObject[i] = next;
        next += 2;
    }

    writeStreamFileAtomically(m_target.string(), [&](std::ostream &out) {
        std::vector<std::uint64_t> offsets(std::size_t(next), 0);
        std::uint64_t pos = 0;
        // Every byte must go through put(), since pos supplies the offsets of the cross-reference
        // table.
        auto put = [&](const std::string &s) {
            out.write(s.data(), std::streamsize(s.size()));
            pos += s.size();
        };
        auto begin = [&](int object) {
            offsets[std::size_t(object)] = pos;
            put(std::to_string(object) + " 0 obj\n");
        };
        // The four bytes above 127 in the comment line mark the file as binary for programs that
        // transfer it.
        put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        begin(1);
        put("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
        begin(2);
        std::string kids;
        for (int p : pageObject)
            kids += std::to_string(p) + " 0 R ";
        put("<< /Type /Pages /Count " + std::to_string(m_pages.size()) + " /Kids [" + kids + "] >>\nendobj\n");
        for (std::size_t i = 0; i < m_images.size(); ++i) {
            const EncodedImage &e = m_images[i];
            const std::string size = " /Width " + std::to_string(e.width) + " /Height " + std::to_string(e.height);
            begin(imageObject[i]);
            put("<< /Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceRGB /BitsPerComponent 8" +
                (maskObject[i] ? " /SMask " + std::to_string(maskObject[i]) + " 0 R" : std::string()) +
                " /Filter /FlateDecode /Length " + std::to_string(e.rgb.size()) + " >>\nstream\n");
            put(e.rgb);
            // The line break before endstream is not part of the data and is not counted in
            // Length.
            put("\nendstream\nendobj\n");
            if (maskObject[i]) {
                begin(maskObject[i]);
                put("<< /Type /XObject /Subtype /Image" + size +
                    " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length " +
                    std::to_string(e.alpha.size()) + " >>\nstream\n");
                put(e.alpha);
                put("\nendstream\nendobj\n");
            }
        }
        auto box = [&](const PageData &page, const DocRect &r) {
            // The flip swaps top and bottom, so r.bottom gives the lower y that has to come first.
            return "[" + number(r.left * kPointsPerMm) + ' ' + number((page.height - r.bottom) * kPointsPerMm) + ' ' +
                   number(r.right * kPointsPerMm) + ' ' + number((page.height - r.top) * kPointsPerMm) + "]";
        };
        for (std::size_t i = 0; i < m_pages.size(); ++i) {
            const PageData &page = m_pages[i];
            std::string resources;
            std::vector<int> used = page.images;
            // An image drawn several times on a page must appear only once in its resource
            // dictionary.
            std::sort(used.begin(), used.end());
            used.erase(std::unique(used.begin(), used.end()), used.end());
            for (int image : used)
                resources +=
                    "/Im" + std::to_string(image) + ' ' + std::to_string(imageObject[std::size_t(image)]) + " 0 R ";
            begin(pageObject[i]);
            put("<< /Type /Page /Parent 2 0 R /MediaBox " + box(page, {0, 0, page.width, page.height}) +
                (page.trim ? " /TrimBox " + box(page, *page.trim) : std::string()) +
                (page.bleed ? " /BleedBox " + box(page, *page.bleed) : std::string()) + " /Resources << /XObject << " +
                resources + ">> >> /Contents " + std::to_string(pageObject[i] + 1) + " 0 R >>\nendobj\n");
            // The content takes the number after its page, matching the step of two used when
            // numbering.
            begin(pageObject[i] + 1);
            put("<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n");
            put(page.content);
            // Each drawing operation ends with a line break, so none is added here.
            put("endstream\nendobj\n");
        }
        const std::uint64_t xref = pos;
        // The count includes entry 0, the head of the list of free objects.
        put("xref\n0 " + std::to_string(next) + "\n0000000000 65535 f \n");
        char line[32];
        for (int o = 1; o < next; ++o) {
            // Each entry must be exactly 20 bytes long, including the space before the line break,
            // because readers compute its position.
            std::snprintf(line, sizeof line, "%010llu 00000 n \n",
                          static_cast<unsigned long long>(offsets[std::size_t(o)]));
            put(line);
        }
        put("trailer\n<< /Size " + std::to_string(next) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
            "\n%%EOF\n");
    });
}

} // namespace vellora::print
