#pragma once

#include "color/color_choice.h"
#include "color/proof_transform.h"
#include "model/value_types.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QLineEdit;
class QSpinBox;

namespace vellora {

class BrightnessBar;
class HueSaturationField;
class PaletteGrid;

// What the colour dialog needs from the application, set once by the main window.
struct ColorDialogSetup {
    // The folder of the ".pal" files; empty or absent: no palettes.
    std::filesystem::path paletteFolder;
    // The conversion settings as the CMYK tab shows them at this moment; nothing while no
    // profile is chosen there.
    std::function<std::optional<ProofSettings>()> proofSettings;
};

// The one colour dialog of the application: palettes, a hue/saturation field with a
// brightness bar, and the colour as hue/saturation/brightness, red/green/blue, hexadecimal
// and cyan/magenta/yellow/black values through the CMYK tab's profiles.
class ColorDialog final : public QDialog {
    Q_OBJECT
public:
    ColorDialog(const ColorDialogSetup &setup, Color initial, QWidget *parent = nullptr);

    // The set-up every colour button uses.
    static void setSetup(ColorDialogSetup setup);
    static const ColorDialogSetup &setup();
    // Runs the dialog for a colour button: the chosen colour, or nothing when cancelled.
    static std::optional<Color> choose(QWidget *parent, Color initial);

    // The palette name kept for the whole run, set when the dialog is closed with OK.
    static QString rememberedPalette();
    static void setRememberedPalette(const QString &name);

    Color color() const { return m_color; }
    // Makes the colour current as a change from the given source would.
    void setColor(Color color, ColorSource source);
    // Shows the palette of that name (white when its file is missing or unreadable).
    void loadPalette(const QString &name);

    void accept() override;

private:
    QSpinBox *addBox(const char *name, const QString &label, const QString &tip, int maximum, QWidget *parent);
    // The common colour update: shows the colour in every group but the source's own.
    void commonUpdate(Color color, ColorSource source);
    void refreshCmyk();
    // The settings of the CMYK tab; without any the CMYK boxes say so.
    std::optional<ProofSettings> conversionSettings();
    void conversionFailed();
    void cmykEdited();
    void hsvEdited(ColorSource source, HsvValue hsv);
    // No conversion is possible: the CMYK boxes show nothing and say why.
    void setCmykUnavailable(const QString &why);

    ColorDialogSetup m_setup;
    Color m_color = rgbColor(0, 0, 0);
    // Kept apart from the colour so that grey and black do not lose the field's hue.
    HsvValue m_hsv;
    // Raised while the boxes are filled, so their own change handlers do nothing.
    bool m_busy = false;

    QComboBox *m_palettes = nullptr;
    PaletteGrid *m_grid = nullptr;
    HueSaturationField *m_field = nullptr;
    BrightnessBar *m_bar = nullptr;
    QSpinBox *m_h = nullptr, *m_s = nullptr, *m_v = nullptr;
    QSpinBox *m_r = nullptr, *m_g = nullptr, *m_b = nullptr;
    QSpinBox *m_c = nullptr, *m_m = nullptr, *m_y = nullptr, *m_k = nullptr;
    QLineEdit *m_hex = nullptr;
    QLineEdit *m_decimal = nullptr;
    QFrame *m_selected = nullptr;
    QFrame *m_original = nullptr;
};

} // namespace vellora
