#pragma once

#include <QDialog>

class QProgressBar;
class QTimer;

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
    // Shows the splash and lets the window system put it on screen, so that every phase of
    // start-up can paint it at once; user input waits for the event loop.
    void showAtStart();
    // Sets the bar and paints it at once, running no other event. From 100 on, a timer adds 1
    // every 30 ms once the event loop runs; at 150 the bar goes and the splash closes.
    void setProgress(int value);
    // The bar's value; -1 once the bar is gone (or in the About view, which has none).
    int progress() const;

private:
    void finishStep();

    QProgressBar *m_progress = nullptr;
    QTimer *m_finish = nullptr;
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
