#include "color/proof_transform.h"

#include "color/icc_profile.h"

#include <lcms2.h>

#include <list>
#include <mutex>
#include <utility>

namespace vellora {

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
    Color32 lastIn = 0, lastOut = 0;
    int i = 0;
    while (i < count) {
        if (i > 0 && (p[i] & kRgb) == lastIn) {
            p[i] = (p[i] & ~kRgb) | lastOut;
            ++i;
            continue;
        }
        // A run of pixels each unlike its predecessor goes to the library in one call.
        int j = i + 1;
        while (j < count && (p[j] & kRgb) != (p[j - 1] & kRgb))
            ++j;
        lastIn = p[j - 1] & kRgb;
        cmsDoTransform(t, p + i, p + i, cmsUInt32Number(j - i));
        lastOut = p[j - 1] & kRgb;
        i = j;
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
