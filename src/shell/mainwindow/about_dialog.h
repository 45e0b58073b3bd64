#pragma once

#include <QDialog>

class QProgressBar;

namespace vellora {

// Whether the address is a web page (http or https with a host): the only kind of address
// the program opens from texts it did not write itself, such as language files.
bool isWebLink(const QString &link);
// Opens a web page in the user's browser; anything else is refused (false).
bool openWebLink(const QString &link);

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
