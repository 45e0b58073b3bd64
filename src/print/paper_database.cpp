/*
 * Reads and edits the paper database through one table object per kind of record: vendors, formats
 * and layouts. The lists are built by walking a table's cursor, so a filter or position set by one
 * method stays on that shared table for the next; the methods therefore set or clear the filter
 * they need first. A layout read by layouts() carries its row id, and saveLayout() and
 * deleteLayout() find the record again by that id. The field lists here define the tables that
 * createSchema() makes, and the reading and writing code uses the same column names.
 */
#include "print/paper_database.h"

namespace vellora {

using data::FieldDef;
using data::FieldType;
using data::Value;

std::vector<FieldDef> PaperDatabase::vendorFields() { return {{"VENDOR", FieldType::Text, 254, false}}; }

// LOCNAME is the one field with the last flag set; formats() orders by it and layouts() filters on
// it.
std::vector<FieldDef> PaperDatabase::formatFields()
{
    return {{"VENDOR", FieldType::Text, 254, false},
            {"LOCNAME", FieldType::Text, 254, true},
            {"DESCR", FieldType::Text, 254, false}};
}

// A new column needs a line here, in currentLayout() and in setLayoutFields(). Sizes are floats in
// millimetres, while margins and gaps are integers in kPaperUnitsPerMm, so a 10 mm margin is
// stored as 360000.
std::vector<FieldDef> PaperDatabase::layoutFields()
{
    return {{"VENDOR", FieldType::Text, 254, false}, {"LOCNAME", FieldType::Text, 254, true},
            {"NAME", FieldType::Text, 254, false},   {"DOCW", FieldType::Float, 0, false},
            {"DOCH", FieldType::Float, 0, false},    {"units", FieldType::Text, 16, false},
            {"PAPER", FieldType::Text, 16, false},   {"width4", FieldType::Float, 0, false},
            {"height3", FieldType::Float, 0, false}, {"LANDSCAPE", FieldType::Boolean, 0, false},
            {"CUT", FieldType::Boolean, 0, false},   {"MLEFT", FieldType::Integer, 0, false},
            {"MTOP", FieldType::Integer, 0, false},  {"BLEFT", FieldType::Integer, 0, false},
            {"BTOP", FieldType::Integer, 0, false},  {"GX", FieldType::Integer, 0, false},
            {"GY", FieldType::Integer, 0, false}};
}

std::vector<FieldDef> PaperDatabase::updateFields() { return {{"Vendor", FieldType::Text, 254, false}}; }

void PaperDatabase::createSchema(data::Database &db)
{
    data::Transaction work = db.transaction();
    db.createTable("datavend", vendorFields());
    db.createTable("dataname", formatFields());
    db.createTable("data2", layoutFields());
    db.createTable("update", updateFields());
    // Committed only after the fourth table, so the schema is made as a whole.
    work.commit();
}

// m_db must stay declared before the tables, because they are made from the member after db has
// been moved into it.
PaperDatabase::PaperDatabase(data::Database db)
    : m_db(std::move(db)), m_vendors(m_db.table("datavend")), m_formats(m_db.table("dataname")),
      m_layouts(m_db.table("data2"))
{
    // This index gives formats() its name order.
    m_formats.setIndexField("LOCNAME");
}

PaperDatabase PaperDatabase::open(const std::filesystem::path &file)
{
    // The tables read their layouts in one read transaction: the engine otherwise takes and
    // drops its file lock, and looks for a journal, at every statement.
    data::Database db = data::Database::open(file);
    data::Transaction reading = db.transaction();
    PaperDatabase papers(std::move(db));
    reading.commit();
    return papers;
}

std::vector<std::string> PaperDatabase::vendors()
{
    // One read transaction for the walk: the engine otherwise takes and drops its file lock
    // for every record the cursor steps to.
    data::Transaction together = m_db.transaction();
    // mergeUpdate() and callers of vendorTable() share this table, so a filter left on it would
    // shorten the list.
    m_vendors.clearFilter();
    std::vector<std::string> list;
    for (m_vendors.first(); !m_vendors.eof(); m_vendors.next())
        list.push_back(m_vendors.text("VENDOR"));
    together.commit();
    return list;
}

std::vector<PaperFormat> PaperDatabase::formats(const std::string &vendor)
{
    data::Transaction together = m_db.transaction();
    m_formats.setFilter("VENDOR", vendor);
    // A database whose "dataname" table has no DESCR column still lists its formats, with empty
    // descriptions.
    const bool hasDescription = m_formats.hasField("DESCR");
    std::vector<PaperFormat> list;
    for (m_formats.first(); !m_formats.eof(); m_formats.next())
        list.push_back({m_formats.text("VENDOR"), m_formats.text("LOCNAME"),
                        hasDescription ? m_formats.text("DESCR") : std::string()});
    together.commit();
    return list;
}

// Needs m_layouts to stand on a record, as it does inside the loop of layouts().
PaperLayout PaperDatabase::currentLayout() const
{
    const data::Table &t = m_layouts;
    PaperLayout l;
    l.id = t.rowId();
    l.vendor = t.text("VENDOR");
    l.format = t.text("LOCNAME");
    l.name = t.text("NAME");
    l.cardWidth = t.number("DOCW");
    l.cardHeight = t.number("DOCH");
    l.units = t.text("units");
    l.paper = t.text("PAPER");
    l.paperWidth = t.number("width4");
    l.paperHeight = t.number("height3");
    l.landscape = t.boolean("LANDSCAPE");
    l.cut = t.boolean("CUT");
    l.marginLeft = t.integer("MLEFT");
    l.marginTop = t.integer("MTOP");
    l.backLeft = t.integer("BLEFT");
    l.backTop = t.integer("BTOP");
    l.gapX = t.integer("GX");
    l.gapY = t.integer("GY");
    return l;
}

std::vector<PaperLayout> PaperDatabase::layouts(const std::string &format)
{
    m_layouts.setFilter("LOCNAME", format, true);
    std::vector<PaperLayout> list;
    for (m_layouts.first(); !m_layouts.eof(); m_layouts.next())
        list.push_back(currentLayout());
    // The walk ends past the last match; this puts the cursor back on the first one. The filter
    // stays set.
    m_layouts.first();
    return list;
}

// The id is not written, since it names the row and is not a column. Booleans go in as 0 or 1.
void setLayoutFields(data::Table &t, const PaperLayout &l)
{
    t.setValue("VENDOR", l.vendor);
    t.setValue("LOCNAME", l.format);
    t.setValue("NAME", l.name);
    t.setValue("DOCW", l.cardWidth);
    t.setValue("DOCH", l.cardHeight);
    t.setValue("units", l.units);
    t.setValue("PAPER", l.paper);
    t.setValue("width4", l.paperWidth);
    t.setValue("height3", l.paperHeight);
    t.setValue("LANDSCAPE", std::int64_t(l.landscape));
    t.setValue("CUT", std::int64_t(l.cut));
    t.setValue("MLEFT", l.marginLeft);
    t.setValue("MTOP", l.marginTop);
    t.setValue("BLEFT", l.backLeft);
    t.setValue("BTOP", l.backTop);
    t.setValue("GX", l.gapX);
    t.setValue("GY", l.gapY);
}

void PaperDatabase::saveLayout(const PaperLayout &l)
{
    // The filter left by layouts() may hide the row, so a failed search is repeated over the whole
    // table. A hit at the first try leaves the filter as it was.
    if (!m_layouts.locateRow(l.id)) {
        m_layouts.clearFilter();
        if (!m_layouts.locateRow(l.id))
            throw PaperError("Layout not found");
    }
    m_layouts.edit();
    setLayoutFields(m_layouts, l);
    m_layouts.post();
}

// Searches in the same two steps as saveLayout(), and throws before anything is deleted when the
// id is unknown.
void PaperDatabase::deleteLayout(std::int64_t id)
{
    if (!m_layouts.locateRow(id)) {
        m_layouts.clearFilter();
        if (!m_layouts.locateRow(id))
            throw PaperError("Layout not found");
    }
    m_layouts.deleteRecord();
}

} // namespace vellora
