#pragma once

#include "model/clipboard.h"

#include <QMetaObject>

#include <functional>
#include <optional>
#include <string>

class QMimeData;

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

    // Whether the clipboard offers a picture that can be read.
    [[nodiscard]] bool hasPicture() const;

    // Called after the clipboard has changed, by this program or another.
    std::function<void()> onChange;

    // While held back, the clipboard is taken to offer neither text nor picture and nothing
    // is asked of it. Under a window system, asking anything loads every image reader there
    // is (to name the picture formats on offer) and makes round trips to the program the
    // clipboard belongs to: start-up asks once its first frame is up.
    void holdBack(bool held) { m_heldBack = held; }

private:
    // The kept answer, or the clipboard's own when none is kept.
    bool ask(std::optional<bool> &kept, bool (QMimeData::*offers)() const) const;

    mutable std::optional<bool> m_hasText;
    mutable std::optional<std::string> m_text;
    mutable std::optional<bool> m_hasPicture;
    QMetaObject::Connection m_changed;
    bool m_heldBack = false;
};

} // namespace vellora
