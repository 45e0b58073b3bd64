#pragma once

#include <string_view>

namespace vellora {

class BitmapResource;

// What the document needs of a shape that shows a picture, so that a dropped picture file
// can replace the picture or become a new shape without the model knowing the kinds.
class PictureHolder {
public:
    virtual ~PictureHolder() = default;
    virtual BitmapResource &pictureResource() = 0;
};

// The class name a dropped picture becomes when it lands on nothing that holds one.
inline constexpr std::string_view kDroppedPictureClass = "TdtpBitmapShape";

} // namespace vellora
