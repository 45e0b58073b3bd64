#pragma once

#include <QAbstractSpinBox>

#include <optional>

namespace vellora {

// A number box of a property panel. Its text may be empty (the listed shapes differ) or
// anything the user types: the value is taken when the box is left or Enter, Up or Down is
// pressed (the key only applies, it does not step), and text that is no number is ignored.
// The spin buttons step the shown value and apply it at once.
class NumberBox final : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit NumberBox(QWidget *parent = nullptr);

    void setDecimals(int decimals) { m_decimals = decimals; }
    int decimals() const { return m_decimals; }
    void setStep(double step) { m_step = step; }
    // Applies on every edit of the text too.
    void setApplyOnEdit(bool on) { m_applyOnEdit = on; }
    double step() const { return m_step; }
    // Shows the value with the box's decimals (without signalling).
    void setValue(double value);
    // Empties the box (without signalling).
    void clearValue();
    // The typed value; nothing for text that is no number.
    std::optional<double> value() const;

    void stepBy(int steps) override;
    QAbstractSpinBox::StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

Q_SIGNALS:
    // The user asks for the value to be applied (the value may be absent: nothing to apply).
    void applied();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QValidator::State validate(QString &, int &) const override { return QValidator::Acceptable; }

private:
    int m_decimals = 1;
    double m_step = 1;
    bool m_applyOnEdit = false;
    QString m_shown; // what the box showed when it was last filled or applied
};

} // namespace vellora
