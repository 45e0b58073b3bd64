#pragma once

#include "config/app_folders.h"
#include "config/card_creator.h"
#include "config/template_library.h"
#include "shell/message_box.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace vellora {

class Languages;
class TemplateBrowser;

// The card of the creator drawn whole on a wide grey surround.
class CardPreview final : public QWidget {
    Q_OBJECT
public:
    explicit CardPreview(QWidget *parent = nullptr);
    void setDocument(Document *document);
    void setPageIndex(int index);
    int pageIndex() const { return m_page; }
    // Draws the card again (after a change of its texts, size or typeface).
    void refresh();
    const QImage &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Document *m_doc = nullptr;
    int m_page = 0;
    QImage m_picture;
};

// The card creator: choose a template, the card size, fill in the personal data and the
// typeface, then start the card in the editor.
class CardCreatorDialog final : public QDialog {
    Q_OBJECT
public:
    CardCreatorDialog(const AppFolders &folders, const Languages &languages, TemplateBrowser &browser,
                      QWidget *parent = nullptr);
    ~CardCreatorDialog() override;

    // Starts at the first step with the editor's paper selected.
    void start(const CardSetup &editorCard);

    CardCreator &creator() { return m_creator; }
    const WizardSteps &steps() const { return m_steps; }
    CardPreview *preview() const { return m_preview; }

    // The steps as the buttons run them (also for tests).
    void next();
    void back();
    // Loads a template into the creator; a file that fails shows why and changes nothing.
    bool loadTemplate(const QString &path);
    // Chooses a paper by name from the current vendor's list.
    bool choosePaper(const QString &name);
    QLineEdit *edit(int number) const;

    // Called on Finish with the card built from the template, and the card's paper.
    std::function<void(std::unique_ptr<Document>, const CardSetup &)> onFinish;
    // Asked when Next is pressed on the first step without a template (tests answer).
    std::function<void()> onNoTemplate;

private:
    void showStep();
    void chooseTemplate(BrowserMode mode);
    void fillVendors(const QString &select);
    void fillPapers(const QString &vendor, const QString &select);
    void showDataPage();
    void updateSizeLabel();
    void finish();
    void tell(const QString &text, MessageKind kind);

    AppFolders m_folders;
    const Languages &m_languages;
    TemplateBrowser &m_browser;
    CardCreator m_creator;
    WizardSteps m_steps{CardCreator::kPageCount};

    QLabel *m_header = nullptr;
    QLabel *m_hint = nullptr;
    QStackedWidget *m_pages = nullptr;
    CardPreview *m_preview = nullptr;
    QToolButton *m_front = nullptr;
    QToolButton *m_backSide = nullptr;
    QWidget *m_previewBox = nullptr;
    QLabel *m_templateName = nullptr;
    QComboBox *m_vendors = nullptr;
    QListWidget *m_papers = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QLabel *m_paperLabel = nullptr;
    QLineEdit *m_edits[14] = {};
    QLabel *m_labels[14] = {};
    QFontComboBox *m_fonts = nullptr;
    QLabel *m_noData = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_finishButton = nullptr;
    bool m_filling = false;
};

} // namespace vellora
