#pragma once

#include <QDialog>

class QProgressBar;

namespace vellora {

// The splash window, which is also the About box: the name, version and date; as the About
// box it shows the links and an "Ok" button, as the splash a progress bar.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Mode { About, Splash };
    explicit AboutDialog(QWidget *parent = nullptr, Mode mode = Mode::About);
    void setProgress(int value);

private:
    QProgressBar *m_progress = nullptr;
};

// The welcome dialog shown when the editor starts without a card: design a new card, or go
// on to the editor.
class WelcomeDialog final : public QDialog {
    Q_OBJECT
public:
    // `title` is the hint of the New command; the buttons' captions come from the language.
    WelcomeDialog(const QString &title, const QString &design, const QString &back, QWidget *parent = nullptr);
    bool designRequested() const { return m_design; }

private:
    bool m_design = false;
};

} // namespace vellora
