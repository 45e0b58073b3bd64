#pragma once

#include <string>

namespace vellora {

class Document;

// Makes the document one page, the photo sample card (85 x 55 mm): a paper background, a
// photograph in a crop frame, a second picture in a picture frame, the clip-art logo with
// an override brush, contact icons and the texts. Pictures and clip-art come from the
// shipped resources and the photograph file given (see renderLandscapePhoto).
void buildPhotoCard(Document &document, const std::string &resourcesDir, const std::string &photoFile);

constexpr float kPhotoCardWidth = 85;
constexpr float kPhotoCardHeight = 55;

// The sample photograph's size in pixels.
constexpr int kSamplePhotoWidth = 3000;
constexpr int kSamplePhotoHeight = 2000;

} // namespace vellora
