#include "print/paper_database.h"
#include "print/paper_files.h"

namespace vellora {

namespace {

// Copies every row field by field: only fields the target has, found by name in the
// source; the rest stay empty. A value the target cannot hold is reported, and the row
// is still posted with what could be copied.
void copyRows(data::Table &source, data::Table &target, std::vector<std::string> &messages)
{
    std::vector<std::pair<int, int>> mapping; // target field, source field
    for (std::size_t i = 0; i < target.fields().size(); ++i) {
        const int from = source.fieldIndex(target.fields()[i].name);
        if (from >= 0)
            mapping.emplace_back(int(i), from);
    }
    for (source.first(); !source.eof(); source.next()) {
        target.append();
        bool failed = false;
        for (const auto &[to, from] : mapping) {
            try {
                target.setValue(to, source.value(from));
            } catch (const data::DatabaseError &) {
                failed = true;
            }
        }
        if (failed)
            messages.push_back("Could not copy record from " + source.name() + " to " + target.name() + ".");
        target.post();
    }
}

} // namespace

PaperMergeResult PaperDatabase::mergeUpdate(const std::filesystem::path &dataFolder)
{
    PaperMergeResult result;
    const auto packageFile = findFileIgnoringCase(dataFolder, kUpdateFileName);
    if (!packageFile)
        return result;
    result.packageFound = true;
    {
        data::Database package = data::Database::open(*packageFile, true);
        data::Table packageVendors = package.table("datavend");
        data::Table packageFormats = package.table("dataname");
        data::Table packageLayouts = package.table("data2");
        data::Table packageUpdates = package.table("update");

        if (!m_db.tableExists("update"))
            m_db.createTable("update", updateFields());
        data::Table updates = m_db.table("update");

        data::Transaction work = m_db.transaction();
        const data::Value id = packageUpdates.isEmpty() || !packageUpdates.hasField("VENDOR")
                                   ? data::Value(std::string())
                                   : data::Value(packageUpdates.text("VENDOR"));
        updates.setFilter("VENDOR", id);
        if (updates.isEmpty()) {
            m_vendors.clearFilter();
            m_formats.clearFilter();
            m_layouts.clearFilter();
            copyRows(packageVendors, m_vendors, result.messages);
            copyRows(packageFormats, m_formats, result.messages);
            copyRows(packageLayouts, m_layouts, result.messages);
            updates.clearFilter();
            copyRows(packageUpdates, updates, result.messages);
            result.merged = true;
        }
        work.commit();
    }
    // Only after the commit: a crash before this point leaves the package to merge again.
    std::error_code ec;
    std::filesystem::remove(*packageFile, ec);
    if (ec)
        throw PaperError("Cannot delete " + packageFile->string() + ": " + ec.message());
    m_vendors.refresh();
    m_formats.refresh();
    m_layouts.refresh();
    return result;
}

} // namespace vellora
