#pragma once

#include "config/language_file.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace vellora {

class LanguageTranslator;

// The interface languages: English built in (index 0), then every readable ".lng" file of
// the languages folder. Activating one translates every open window and every text made
// later; English restores the texts the windows were built with.
class Languages {
public:
    explicit Languages(const std::filesystem::path &folder);
    ~Languages();

    struct Entry {
        QString name;
        int id;
        std::filesystem::path file; // empty for English
    };
    [[nodiscard]] const std::vector<Entry> &entries() const { return m_entries; }
    [[nodiscard]] int indexOfId(int id) const; // -1 when none
    [[nodiscard]] int active() const { return m_active; }

    // Makes the language active and translates the open windows; false when its file can no
    // longer be read (English stays or becomes active).
    bool activate(int index);
    // A named constant of the active language, or `fallback`.
    [[nodiscard]] QString constant(const char *name, const QString &fallback) const;

    // Puts every caption, hint and title of the widget and its children through the active
    // translation, starting each time from the text the widget was built with.
    static void retranslate(QWidget *root);

    // Runs `build`, which makes the children of `root` with English texts, then translates
    // them: a part of a window made while another language is active keeps English as the
    // text it was built with, as if it had been made at start-up.
    void buildInEnglish(QWidget *root, const std::function<void()> &build);

private:
    std::vector<Entry> m_entries;
    int m_active = 0;
    std::unique_ptr<LanguageFile> m_file;
    std::unique_ptr<LanguageTranslator> m_translator;
};

} // namespace vellora
