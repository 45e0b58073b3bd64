#pragma once

#include <string>

namespace vellora {

// The system clipboard as the document sees it: text only. The shell implements it on
// the real clipboard; MemoryClipboard serves tests and headless tools.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool hasText() const = 0;
    virtual std::string text() const = 0;
    virtual void setText(const std::string &text) = 0;
};

class MemoryClipboard final : public Clipboard {
public:
    bool hasText() const override { return m_has; }
    std::string text() const override { return m_text; }
    void setText(const std::string &text) override
    {
        m_text = text;
        m_has = true;
    }

private:
    std::string m_text;
    bool m_has = false;
};

} // namespace vellora
