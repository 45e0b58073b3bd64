#pragma once

#include "model/clipboard.h"

#include <QMetaObject>

#include <functional>
#include <optional>
#include <string>

namespace vellora {

// The document's clipboard on the system clipboard, for text, and what the shell asks of it
// for pictures. Under a window system the clipboard usually belongs to another program, and
// every question is a round trip to it, the text a whole transfer: the answers are kept until
// the clipboard changes.
class QtClipboard final : public Clipboard {
public:
    QtClipboard();
    ~QtClipboard() override;
    QtClipboard(const QtClipboard &) = delete;
    QtClipboard &operator=(const QtClipboard &) = delete;

    bool hasText() const override;
    std::string text() const override;
    void setText(const std::string &text) override;

    // Whether the clipboard offers a picture. Read from the formats offered: asking for the
    // image itself would load every image reader to learn which formats can be read.
    [[nodiscard]] bool hasPicture() const;

    // Called after the clipboard has changed, by this program or another.
    std::function<void()> onChange;

private:
    mutable std::optional<bool> m_hasText;
    mutable std::optional<std::string> m_text;
    mutable std::optional<bool> m_hasPicture;
    QMetaObject::Connection m_changed;
};

} // namespace vellora
