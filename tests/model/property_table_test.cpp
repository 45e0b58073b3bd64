// Every registered kind against its property table: names are unique, every recorded
// setter records the value the table reads back, undo replay restores it, and what the
// table files comes back from the file.
#include "model/effect.h"
#include "model/property_table.h"
#include "model/shape_registry.h"
#include "model/xml.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/text_shape.h"
#include "support/shape_test_host.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <set>

namespace vellora {
namespace {

// The kinds whose setters are checked: every registered class but the page, whose
// setters need the document that owns it.
std::vector<std::string> kindsWithFreeSetters()
{
    std::vector<std::string> out;
    // The program's kinds: the test kinds other suites of this binary register ("Test...")
    // may refuse to be filed on purpose.
    for (const std::string &name : registeredShapeClasses())
        if (name != "TdtpPage" && !name.starts_with("Test"))
            out.push_back(name);
    return out;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// A value other than the current one that every setter accepts.
double otherNumber(const Property<Shape> &p, double current)
{
    switch (p.type) {
    case PropertyType::Bool:
        return current != 0 ? 0 : 1;
    case PropertyType::Float:
        // Files keep six significant digits: a value of few decimals survives them exactly
        // even when the default itself has more (300 DPI in dots per millimetre).
        return std::round((current + 1.5) * 100) / 100;
    case PropertyType::FontStyle:
        return current == 0 ? 5 : 0;
    default:
        return current == 0 ? 1 : current - 1;
    }
}

TEST(PropertyTable, NamesAreUniqueInEveryKind)
{
    for (const std::string &kind : registeredShapeClasses()) {
        auto shape = createShape(kind);
        // Kinds registered under a static name must make shapes of that very name.
        EXPECT_EQ(shape->className(), kind);
        std::set<std::string> names, elements;
        for (const Property<Shape> *p : shape->properties().all()) {
            EXPECT_TRUE(names.insert(lower(p->name)).second) << kind << ": " << p->name << " declared twice";
            if (!p->xmlName.empty()) {
                EXPECT_TRUE(elements.insert(lower(p->xmlName)).second) << kind << ": " << p->xmlName << " filed twice";
            }
            if (p->recordsUndo) {
                EXPECT_TRUE(p->isEditable()) << kind << ": " << p->name << " records but cannot be replayed";
            }
        }
        EXPECT_GE(names.size(), 20u) << kind; // the base's properties at least
    }
}

TEST(PropertyTable, EveryRecordedSetterRecordsItsOldValueAndReplayRestoresIt)
{
    for (const std::string &kind : kindsWithFreeSetters()) {
        test::FakeDocument host;
        auto made = createShape(kind);
        made->setBounds(10, 10, 30, 20);
        auto shape = made->clone(); // through its file form: laid out as a loaded shape is
        shape->setDocument(&host);
        for (const Property<Shape> *p : shape->properties().all()) {
            if (!p->recordsUndo)
                continue;
            SCOPED_TRACE(kind + "." + std::string(p->name));
            const std::string before = undoText(*p, *shape);
            host.undo.clear();
            if (p->setText)
                p->setText(*shape, p->text(*shape) + "x");
            else
                p->setNumber(*shape, otherNumber(*p, p->number(*shape)));
            if (undoText(*p, *shape) == before)
                continue; // the kind keeps the value (an auto-sized text keeps its width)
            // The kind may record further properties that follow (a text scales its font
            // with its height); this property's record holds its own old value.
            const auto own = std::find_if(host.undo.begin(), host.undo.end(),
                                          [&](const ShapeCommand &c) { return c.propertyName == p->name; });
            ASSERT_NE(own, host.undo.end()) << "the value changed but nothing was recorded";
            EXPECT_EQ(own->value, before);

            // Undo replays the records of the step newest first.
            host.undoEnabled = false;
            host.replaying = true;
            for (auto it = host.undo.rbegin(); it != host.undo.rend(); ++it)
                EXPECT_TRUE(shape->applyCommand(*it));
            host.undoEnabled = true;
            host.replaying = false;
            EXPECT_EQ(undoText(*p, *shape), before) << "replay did not restore the value";
        }
    }
}

TEST(PropertyTable, WhatATableFilesItReadsBack)
{
    for (const std::string &kind : registeredShapeClasses()) {
        auto shape = createShape(kind);
        auto copy = createShape(kind);
        for (const Shape::Properties *table = &shape->properties(); table; table = table->parent()) {
            // Each field set straight, away from its file default, then filed by the table
            // alone (the kind's own fix-ups after loading are not the table's business).
            for (const Property<Shape> &p : table->own()) {
                if (p.type == PropertyType::Block)
                    continue;
                if (p.loadText)
                    p.loadText(*shape, "abc");
                else if (p.type == PropertyType::Color)
                    p.loadNumber(*shape, 0x123456);
                else
                    p.loadNumber(*shape, otherNumber(p, p.defaultNumber));
            }
            XmlDocument doc = XmlDocument::withRoot("Shape");
            XmlElement root = doc.root();
            table->save(*shape, root);
            table->load(*copy, root);
            for (const Property<Shape> &p : table->own()) {
                if (p.type == PropertyType::Block)
                    continue;
                SCOPED_TRACE(kind + "." + std::string(p.name));
                if (p.text)
                    EXPECT_EQ(p.text(*copy), p.text(*shape));
                else
                    EXPECT_EQ(p.number(*copy), p.number(*shape));
            }
        }
    }
}

TEST(PropertyTable, ReplayMatchesNamesIgnoringCaseAndRefusesUnknownOnes)
{
    RectangleShape shape;
    shape.setPropertyByName("fillcolor", "255");
    EXPECT_EQ(colorValue(shape.fillColor()), 255u);
    shape.setPropertyByName("FILLCOLOR", "-16777216"); // the signed form of a 32-bit pattern
    EXPECT_EQ(colorValue(shape.fillColor()), 0xFF000000u);
    shape.setPropertyByName("FillColor", "not a number"); // unparsable: left as it is
    EXPECT_EQ(colorValue(shape.fillColor()), 0xFF000000u);
    EXPECT_THROW(shape.setPropertyByName("FillColour", "1"), PropertyError);
    EXPECT_THROW(shape.setPropertyByName("Polygon", "1"), PropertyError); // a block, not a value
}

TEST(PropertyTable, EffectReplayRefusesUnknownNames)
{
    auto effect = createEffect("TdtpEffect");
    effect->setPropertyByName("SOURCE", "3");
    EXPECT_EQ(effect->source(), 3);
    EXPECT_THROW(effect->setPropertyByName("Sauce", "1"), PropertyError);
}

TEST(PropertyTable, FontStyleRecordSpellsLetters)
{
    test::FakeDocument host;
    TextShape text;
    text.setDocument(&host);
    text.setFontStyle(fsStrikeOut | fsBold | fsUnderline);
    host.undo.clear();
    text.setFontStyle(fsItalic);
    ASSERT_EQ(host.undo.size(), 1u);
    EXPECT_EQ(host.undo[0].propertyName, "FontStyle");
    EXPECT_EQ(host.undo[0].value, "BUS");
    text.setPropertyByName("FontStyle", "bs");
    EXPECT_EQ(text.fontStyle(), fsBold | fsStrikeOut);
}

} // namespace
} // namespace vellora
