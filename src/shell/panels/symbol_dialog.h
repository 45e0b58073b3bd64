#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vellora {

// "Insert symbol": the characters 32 to 255 of the windows-1252 code page in a grid of 28
// columns and 8 rows, drawn in the text's font. Selecting a cell shows it enlarged; the
// insert button or a double click reports its code, the OK button closes the window.
class SymbolDialog final : public QDialog {
    Q_OBJECT
public:
    explicit SymbolDialog(const QString &fontFamily, QWidget *parent = nullptr);

    // The window's caption and the insert and closing buttons' captions.
    void setCaptions(const QString &caption, const QString &insert, const QString &close);
    QTableWidget *grid() const { return m_grid; }
    QLabel *preview() const { return m_preview; }
    // The code of the current cell (32 when none is current).
    int currentCode() const;

Q_SIGNALS:
    void codeChosen(int code);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPreview(int row, int column);

    QTableWidget *m_grid = nullptr;
    QLabel *m_preview = nullptr;
    QPushButton *m_insert = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace vellora
