#pragma once

#include "model/clipboard.h"

namespace vellora {

// The document's clipboard on the system clipboard (text only).
class QtClipboard final : public Clipboard {
public:
    bool hasText() const override;
    std::string text() const override;
    void setText(const std::string &text) override;
};

} // namespace vellora
