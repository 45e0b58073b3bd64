#pragma once

#include "gfx/color32.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vellora {

// Rendering intents, in the order the lists show them.
enum ProofIntent : int { piPerceptual = 0, piRelativeColorimetric = 1, piSaturation = 2, piAbsoluteColorimetric = 3 };

// What a soft-proof is built from.
struct ProofSettings {
    std::string rgbProfile;  // source and display profile (RGB)
    std::string cmykProfile; // the simulated printing profile (CMYK)
    int intent = piPerceptual;
    bool blackPointCompensation = false;
    friend bool operator==(const ProofSettings &, const ProofSettings &) = default;
};

// A soft-proofing transform from an RGB profile to itself through a CMYK profile, on
// Bitmap32 pixels in place. Alpha bytes are never touched.
class ProofTransform {
public:
    ~ProofTransform();
    ProofTransform(const ProofTransform &) = delete;
    ProofTransform &operator=(const ProofTransform &) = delete;

    // Null when a profile does not open, is of the wrong colour space, or the intent is
    // not one of the four.
    [[nodiscard]] static std::unique_ptr<ProofTransform> build(const ProofSettings &settings);

    // Transforms count pixels in place. Runs of equal colours are transformed once, so
    // flat areas cost a comparison per pixel.
    void transformPixels(Color32 *pixels, int count) const;

private:
    explicit ProofTransform(void *handle);
    void *m_handle;
    // Never reused, unlike an address: remembered answers belong to exactly this transform.
    std::uint64_t m_serial;
};

// Transforms built earlier are kept by their settings, so effects with the same
// parameters share one and a parameter change costs one build, never one per draw.
// Answers null when the transform cannot be built; failures are not kept, so a profile
// installed later is found by the next attempt.
[[nodiscard]] std::shared_ptr<const ProofTransform> cachedProofTransform(const ProofSettings &settings);
// Forgets every kept transform (tests; a changed profile folder).
void clearProofTransformCache();

} // namespace vellora
