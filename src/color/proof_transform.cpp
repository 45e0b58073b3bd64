#include "color/proof_transform.h"

#include "color/icc_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <list>
#include <mutex>
#include <utility>

namespace vellora {

ProofTransform::ProofTransform(void *handle) : m_handle(handle)
{
    static std::atomic<std::uint64_t> serials{0};
    m_serial = ++serials;
}

ProofTransform::~ProofTransform()
{
    if (m_handle)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_handle));
}

std::unique_ptr<ProofTransform> ProofTransform::build(const ProofSettings &s)
{
    if (s.intent < piPerceptual || s.intent > piAbsoluteColorimetric)
        return nullptr;
    const std::string rgbPath = resolveProfilePath(s.rgbProfile);
    const std::string cmykPath = resolveProfilePath(s.cmykProfile);
    if (rgbPath.empty() || cmykPath.empty())
        return nullptr;
    auto rgb = IccProfile::open(rgbPath);
    auto cmyk = IccProfile::open(cmykPath);
    if (!rgb || !cmyk || rgb->space() != ProfileSpace::Rgb || cmyk->space() != ProfileSpace::Cmyk)
        return nullptr;
    cmsUInt32Number flags = cmsFLAGS_SOFTPROOFING;
    if (s.blackPointCompensation)
        flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;
    // One profile handle serves as input and output: the library reads it, never changes it.
    // TYPE_BGRA_8 is the byte order of a little-endian 0xAARRGGBB pixel; the extra channel is
    // neither read nor written, so alpha stays as it was.
    cmsHTRANSFORM t = cmsCreateProofingTransform(rgb->handle(), TYPE_BGRA_8, rgb->handle(), TYPE_BGRA_8, cmyk->handle(),
                                                 cmsUInt32Number(s.intent), INTENT_PERCEPTUAL, flags);
    if (!t)
        return nullptr;
    return std::unique_ptr<ProofTransform>(new ProofTransform(t));
}

void ProofTransform::transformPixels(Color32 *p, int count) const
{
    auto t = static_cast<cmsHTRANSFORM>(m_handle);
    constexpr Color32 kRgb = 0x00FFFFFFu;
    // A card holds a few thousand colours: answers are remembered by colour in a small
    // table kept from row to row (per thread, for the transform that filled it), and runs
    // of one colour cost a comparison. Misses go to the library a batch per call, in place.
    constexpr std::uint32_t kSlots = 4096;
    struct Memo {
        std::uint64_t owner = 0;
        std::uint64_t slots[kSlots];
    };
    static thread_local Memo memo;
    if (memo.owner != m_serial) {
        std::fill(std::begin(memo.slots), std::end(memo.slots), ~std::uint64_t(0));
        memo.owner = m_serial;
    }
    auto slotOf = [](Color32 rgb) { return (rgb * 2654435761u) >> 20; };
    Color32 lastIn = ~0u, lastOut = 0;
    int i = 0;
    // Flat areas are checked a block at a time: a block that only repeats the last colour
    // is written in one sweep (both loops vectorise), others go pixel by pixel.
    constexpr int kBlock = 16;
    int blockEnd = 0;
    while (i < count) {
        if (i >= blockEnd && count - i >= kBlock) {
            Color32 diff = 0;
            for (int k = 0; k < kBlock; ++k)
                diff |= (p[i + k] ^ lastIn) & kRgb;
            if (diff == 0) {
                for (int k = 0; k < kBlock; ++k)
                    p[i + k] = (p[i + k] & ~kRgb) | lastOut;
                i += kBlock;
                continue;
            }
            blockEnd = i + kBlock;
        }
        const Color32 rgb = p[i] & kRgb;
        if (rgb == lastIn) {
            p[i] = (p[i] & ~kRgb) | lastOut;
            ++i;
            continue;
        }
        const std::uint64_t e = memo.slots[slotOf(rgb)];
        if (std::uint32_t(e >> 32) == rgb) {
            lastIn = rgb;
            lastOut = Color32(e);
            p[i] = (p[i] & ~kRgb) | lastOut;
            ++i;
            continue;
        }
        // A run of colours not yet known goes to the library in one call.
        int j = i + 1;
        while (j < count && j - i < 64 && (p[j] & kRgb) != (p[j - 1] & kRgb) &&
               std::uint32_t(memo.slots[slotOf(p[j] & kRgb)] >> 32) != (p[j] & kRgb))
            ++j;
        Color32 before[64];
        const int batch = j - i;
        for (int k = 0; k < batch; ++k)
            before[k] = p[i + k] & kRgb;
        cmsDoTransform(t, p + i, p + i, cmsUInt32Number(batch));
        for (int k = 0; k < batch; ++k)
            memo.slots[slotOf(before[k])] = (std::uint64_t(before[k]) << 32) | (p[i + k] & kRgb);
        lastIn = before[batch - 1];
        lastOut = p[i + batch - 1] & kRgb;
        i += batch;
    }
}

namespace {

struct CacheEntry {
    ProofSettings settings;
    std::shared_ptr<const ProofTransform> transform;
};

constexpr std::size_t kCacheSize = 8;

std::mutex &cacheMutex()
{
    static std::mutex m;
    return m;
}

std::list<CacheEntry> &cache()
{
    static std::list<CacheEntry> entries;
    return entries;
}

} // namespace

std::shared_ptr<const ProofTransform> cachedProofTransform(const ProofSettings &settings)
{
    std::lock_guard lock(cacheMutex());
    auto &entries = cache();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->settings == settings) {
            entries.splice(entries.begin(), entries, it);
            return entries.front().transform;
        }
    std::shared_ptr<const ProofTransform> t = ProofTransform::build(settings);
    if (!t)
        return nullptr;
    entries.push_front({settings, t});
    if (entries.size() > kCacheSize)
        entries.pop_back();
    return t;
}

void clearProofTransformCache()
{
    std::lock_guard lock(cacheMutex());
    cache().clear();
}

} // namespace vellora
