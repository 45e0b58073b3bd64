#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace vellora {

// Asks for the first number when the printed card holds an auto-numbering field ("0000").
// Made once at start and shown modally by the print preview.
class AutoNumberDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AutoNumberDialog(QWidget *parent = nullptr);

    // The number in the edit; 1 when it is empty.
    [[nodiscard]] int startNumber() const;
    [[nodiscard]] QLineEdit *edit() const { return m_edit; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void translateLabel();

    QLabel *m_label = nullptr;
    QLineEdit *m_edit = nullptr;
};

} // namespace vellora
