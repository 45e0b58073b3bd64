/*
 * Offers the interface languages found in a folder and switches the running program between them.
 * Texts get translated along two paths: tr() calls go through an installed translator, while
 * widgets that already exist are walked and given new captions, looked up from the English texts
 * kept in their own dynamic properties. Both paths end at the same loaded language file, so the
 * translator has to go before that file is replaced. The English texts must be captured while no
 * translator is answering, and this decides the order of steps both when switching and when
 * building a late part of a window.
 */
#include "shell/mainwindow/languages.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>

#include <algorithm>

namespace vellora {

// Every tr() goes through this while a language other than English is active.
class LanguageTranslator final : public QTranslator {
public:
    // Keeps only a reference to the file's texts, so the file must outlive the translator;
    // Languages declares the file before the translator and therefore destroys it after.
    explicit LanguageTranslator(const LanguageFile &file) : m_file(file) {}
    bool isEmpty() const override { return false; }
    void setSuspended(bool suspended) { m_suspended = suspended; }
    // Looks a text up by its source alone: context, disambiguation and plural count are ignored. A
    // null string tells Qt that there is no translation here, and tr() then falls back to the
    // English source.
    QString translate(const char *, const char *sourceText, const char * = nullptr, int = -1) const override
    {
        if (!sourceText || m_suspended)
            return {};
        // INI keys cannot keep blanks at their ends: they are looked up trimmed and put back.
        const std::string source(sourceText);
        const auto first = source.find_first_not_of(' ');
        if (first == std::string::npos)
            return {};
        const auto last = source.find_last_not_of(' ');
        // For " Settings " first is 1 and last is 8, so the key is the 8 characters "Settings";
        // the blank before and the blank after are then joined to the translation again.
        const auto it = m_file.texts.find(source.substr(first, last - first + 1));
        if (it == m_file.texts.end())
            return {};
        return QString::fromStdString(source.substr(0, first) + it->second + source.substr(last + 1));
    }

private:
    const LanguageFile &m_file;
    bool m_suspended = false;
};

namespace {

// The text a widget was built with, kept the first time it is translated.
QString original(QObject *o, const char *key, const QString &current)
{
    // Once the property exists, `current` is ignored. A caption set later by other code is thus
    // replaced by the translation of the first one at the next pass, unless the widget is one that
    // retranslate() passes over.
    const QByteArray name = QByteArray("vellora_en_") + key;
    const QVariant kept = o->property(name.constData());
    if (kept.isValid())
        return kept.toString();
    o->setProperty(name.constData(), current);
    return current;
}

QString translated(const QString &english)
{
    if (english.isEmpty())
        return english;
    const QByteArray utf8 = english.toUtf8();
    return QCoreApplication::translate("vellora", utf8.constData());
}

} // namespace

// The error code overload makes a missing or unreadable folder end the loop without an exception,
// leaving English alone. Directory order is unspecified, so the paths are sorted to give the
// entries a steady order. Only headers are read here; the texts follow in activate().
Languages::Languages(const std::filesystem::path &folder)
{
    m_entries.push_back({QStringLiteral("English"), LanguageFile::kEnglishId, {}});
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".lng")
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const auto &f : files) {
        try {
            const LanguageFile lang = LanguageFile::loadHeader(f);
            m_entries.push_back({QString::fromStdString(lang.name), lang.id, f});
        } catch (const std::exception &) {
            // A language file that cannot be read is simply not offered.
        }
    }
}

Languages::~Languages()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

// When two files carry the same id, the first in sorted order wins.
int Languages::indexOfId(int id) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].id == id)
            return int(i);
    return -1;
}

bool Languages::activate(int index)
{
    if (index < 0 || index >= int(m_entries.size()))
        return false;
    // The new file is loaded before anything is changed, so a failed load returns with the former
    // language still fully in place. For index 0 the pointer stays null, which means English from
    // here on.
    std::unique_ptr<LanguageFile> file;
    if (index > 0) {
        try {
            file = std::make_unique<LanguageFile>(LanguageFile::load(m_entries[std::size_t(index)].file));
        } catch (const std::exception &) {
            return false;
        }
    }
    // From English to English the windows already show the texts they were built with: going
    // through every widget would change nothing (and is a good part of start-up). Leaving
    // English, those texts are kept first, before a translator is in place (installing it tells
    // the widgets the language changed, and some then translate their own texts).
    const bool wasEnglish = !m_translator;
    if (wasEnglish && file)
        for (QWidget *w : QApplication::topLevelWidgets())
            retranslate(w);
    // The translator refers to the texts of m_file: it is taken out of the application and
    // destroyed before the assignment below frees them.
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
    m_file = std::move(file);
    m_active = index;
    if (m_file) {
        m_translator = std::make_unique<LanguageTranslator>(*m_file);
        QCoreApplication::installTranslator(m_translator.get());
    }
    // Going back to English needs this pass too: with no translator installed each lookup returns
    // its source, which is the English text kept in the widget.
    if (m_file || !wasEnglish)
        for (QWidget *w : QApplication::topLevelWidgets())
            retranslate(w);
    return true;
}

QString Languages::constant(const char *name, const QString &fallback) const
{
    if (!m_file)
        return fallback;
    std::string key(name);
    // Names are lowered before the lookup, so "strDesignWizard" finds only a key stored as
    // "strdesignwizard". The cast is needed because std::tolower is undefined for negative char
    // values.
    for (char &c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const auto it = m_file->constants.find(key);
    return it == m_file->constants.end() ? fallback : QString::fromStdString(it->second);
}

void Languages::buildInEnglish(QWidget *root, const std::function<void()> &build)
{
    if (!m_translator) {
        build();
        return;
    }
    // While suspended the translator answers nothing, so tr() inside `build` yields English. It
    // has to answer again before retranslate(), which first keeps those English texts and then
    // looks them up; the catch block restores it when `build` throws.
    m_translator->setSuspended(true);
    try {
        build();
    } catch (...) {
        m_translator->setSuspended(false);
        throw;
    }
    m_translator->setSuspended(false);
    retranslate(root);
}

void Languages::retranslate(QWidget *root)
{
    // The search is recursive and covers actions as well, but only those owned by `root` or by
    // something below it.
    QList<QObject *> objects = root->findChildren<QObject *>();
    objects.prepend(root);
    for (QObject *o : objects) {
        if (auto *a = qobject_cast<QAction *>(o)) {
            if (a->isSeparator())
                continue;
            a->setText(translated(original(a, "text", a->text())));
            const QString tip = translated(original(a, "tip", a->toolTip()));
            a->setToolTip(tip);
            a->setStatusTip(tip);
            continue;
        }
        auto *w = qobject_cast<QWidget *>(o);
        if (!w)
            continue;
        if (auto *m = qobject_cast<QMenu *>(w))
            m->setTitle(translated(original(m, "title", m->title())));
        if (auto *l = qobject_cast<QLabel *>(w);
            l && !l->text().startsWith(QLatin1Char('<')) && !l->property("vellora_dynamic").toBool())
            l->setText(translated(original(l, "text", l->text())));
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            auto *tool = qobject_cast<QToolButton *>(b);
            // A tool button with a default action takes its text from that action, which is
            // translated on its own.
            if (!tool || !tool->defaultAction())
                b->setText(translated(original(b, "text", b->text())));
        }
        if (auto *g = qobject_cast<QGroupBox *>(w))
            g->setTitle(translated(original(g, "title", g->title())));
        // Items are kept by position ("item0", "item1"), so a box whose entries change at run time
        // must carry the vellora_data property, or old texts would return in place of new ones.
        if (auto *c = qobject_cast<QComboBox *>(w); c && !c->property("vellora_data").toBool())
            for (int i = 0; i < c->count(); ++i)
                c->setItemText(
                    i, translated(original(c, QByteArray::number(i).prepend("item").constData(), c->itemText(i))));
        // The English text is kept on the page widget rather than the tab widget, so it stays with
        // its page if tabs are moved.
        if (auto *t = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < t->count(); ++i)
                t->setTabText(i, translated(original(t->widget(i), "tab", t->tabText(i))));
        if (auto *s = qobject_cast<QDoubleSpinBox *>(w))
            s->setSuffix(translated(original(s, "suffix", s->suffix())));
        if (auto *bar = qobject_cast<QToolBar *>(w))
            bar->setWindowTitle(translated(original(bar, "title", bar->windowTitle())));
        // The second test covers a tool tip that is empty now but had an English text before.
        if (!w->toolTip().isEmpty() || w->property("vellora_en_tooltip").isValid())
            w->setToolTip(translated(original(w, "tooltip", w->toolTip())));
        if (!w->accessibleName().isEmpty() || w->property("vellora_en_accessible").isValid())
            w->setAccessibleName(translated(original(w, "accessible", w->accessibleName())));
        if (w->isWindow() && w->objectName() != QLatin1String("frmMain"))
            w->setWindowTitle(translated(original(w, "window", w->windowTitle())));
    }
}

} // namespace vellora
