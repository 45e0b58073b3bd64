#pragma once

#include "config/page_setup.h"
#include "edit/panel_apply.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace vellora {

class ColorPanel;
class Document;
class NumberBox;
class Shape;

// A property panel of the Shape tab: built for the kind of the focused shape, it shows the
// first listed shape's properties and gives every change to all listed shapes the control
// serves, as one undo step and one repaint. Values travel through the kinds' property tables.
class PropertyPanel final : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPanel(PanelKind kind, QWidget *parent = nullptr);
    ~PropertyPanel() override;

    PanelKind kind() const { return m_kind; }
    // Lists the selected shapes of the document's current page (focused first) and shows them.
    void bindDocument(Document *document, DisplayUnit unit);
    int shapeCount() const { return int(m_shapes.size()); }
    Shape *shape(int index) const;
    const std::vector<Shape *> &shapes() const { return m_shapes; }
    QString title() const;
    bool isFilling() const { return m_filling; }

    // The contact panel's connection: the text panels' field list and "Data from table" box
    // are enabled only while it is connected.
    void setContactsConnected(bool connected);
    bool contactsConnected() const { return m_connected; }
    // The current record's text of a contact field edit ("sDBEdit6"); set by the contact panel.
    std::function<std::optional<QString>(const QString &editName)> fieldText;
    // A linked field was chosen for the focused shape (the contact panel frames that edit);
    // an empty name hides the frame.
    std::function<void(const QString &editName)> onFieldLinked;

    // A named text of the active language ("dlgoutline"), or the fallback.
    std::function<QString(const char *name, const QString &fallback)> constantText;
    // A change went to the shapes: the window repaints and refreshes its commands.
    std::function<void()> onApplied;
    // A value of the named property went to these shapes (new polygons remember their look).
    std::function<void(const std::vector<vellora::Shape *> &shapes, std::string_view property)> onPropertyApplied;
    // The picture folders of the open-picture dialog: the backgrounds folder for the card
    // background, the clip-art folder otherwise; and where the chosen file was.
    std::function<QString(bool background)> pictureFolder;
    std::function<void(bool background, const QString &folder)> rememberPictureFolder;
    // Answers the open-picture dialog in tests (empty: cancelled).
    std::function<QString()> choosePicture;

    // The selection changed: the untouched pictures of the transparent colour are dropped.
    void selectionChanged() { m_transparent.reset(); }
    // Loads a picture file into the first listed picture shape as "Load image:" does.
    void loadImage(const QString &file);
    // Runs the crop dialog of the first listed crop frame.
    void editCrop();

private:
    using Fill = std::function<void()>;

    // ---- Building ----
    void buildCommon();
    void buildPolygon(bool preserveAspect);
    void buildStar();
    void buildRoundRect();
    void buildLine();
    void buildBitmap();
    void buildMetafile();
    void buildTextControls(bool characterSpacing, bool dataFromTable);
    void buildTextBox(bool memo, bool everyChange);
    void buildCurved();
    void buildWavy();
    void buildCode();

    QWidget *decorate(QWidget *w, const char *name, const QString &tip);
    QLabel *label(const QString &text, QWidget *buddy = nullptr);
    // A box bound to a numeric property: shown through `shown`, applied through `entered`
    // (which may refuse a value) to every served shape.
    NumberBox *numberBox(const char *name, const QString &tip, ShapeFilter filter, std::string_view property,
                         int decimals, double step, bool everyChange, std::function<double(double)> shown,
                         std::function<std::optional<double>(double)> entered);
    QCheckBox *checkBox(const char *name, const QString &caption, const QString &tip, ShapeFilter filter,
                        std::string_view property);
    ColorPanel *colorPanel(const char *name, const QString &tip, ShapeFilter filter, std::string_view property);
    QSlider *slider(const char *name, const QString &tip, ShapeFilter filter, std::string_view property, int minimum,
                    int maximum, QLabel *valueLabel);
    void showNumber(NumberBox *box, std::optional<double> value);

    // ---- Applying ----
    // Runs a change unless the panel is filling; errors become a message, the window hears of it.
    void apply(const std::function<void()> &change);
    Document &doc() const { return *m_doc; }
    void fill();
    void fillTitle();
    QString constant(const char *name, const QString &fallback) const
    {
        return constantText ? constantText(name, fallback) : fallback;
    }
    void loadImageClicked();
    void linkLogo(bool checked);
    void linkField(int index, bool fromBox);
    void insertSymbol();
    void applyTransparent();
    // Builds the content of the listed codes in a contact mode from the current record.
    void fillCodeFromRecord();
    QString codeErrorText(const std::string &error) const;

    PanelKind m_kind;
    Document *m_doc = nullptr;
    DisplayUnit m_unit = DisplayUnit::Millimetre;
    std::vector<Shape *> m_shapes;
    bool m_filling = false;
    bool m_connected = false;
    bool m_applying = false;
    bool m_refillPending = false;
    std::vector<Fill> m_fills;
    TransparentColor m_transparent;

    QLabel *m_title = nullptr;
    QBoxLayout *m_body = nullptr;
    std::vector<QWidget *> m_positionGroup;
    QLabel *m_alphaLabel = nullptr;
    // bitmap panel
    ColorPanel *m_transparentColor = nullptr;
    QSlider *m_tolerance = nullptr;
    QLabel *m_toleranceLabel = nullptr;
    QCheckBox *m_logoLink = nullptr;
    // text panels
    QLineEdit *m_textLine = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QComboBox *m_fields = nullptr;
    QCheckBox *m_dataFromTable = nullptr;
    QWidget *m_outlineGroup = nullptr;
    // code panel
    QPlainTextEdit *m_codeText = nullptr;
    QLabel *m_codeCapacity = nullptr;
    QLabel *m_codeMessage = nullptr;
    bool m_codeTyping = false;
};

} // namespace vellora
