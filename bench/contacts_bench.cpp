// The contact table's two hot paths: importing a 10,000-row CSV into an empty table, and the
// panel's filter over such a table (it runs on every key typed into the search box).
// bench/contacts-vs-sqlite3.sh times the same CSV through sqlite3's own ".import".
#include "data/contacts.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace vellora::data;

constexpr int kRows = 10000;

// A deterministic table of contacts with the usual mix: quoted commas, a few line breaks,
// accented and non-Latin names, one value in twenty-five left empty.
std::string makeContactsCsv(int rows)
{
    static const char *companies[] = {"O'Brien & Sons, Ltd.", "Müller GmbH", "Αθηναϊκή Τυπογραφία", "東京印刷株式会社",
                                      "Acme Print"};
    static const char *cities[] = {"Dublin", "München", "Αθήνα", "東京", "Springfield"};
    std::vector<ContactRecord> records;
    records.reserve(std::size_t(rows));
    for (int i = 0; i < rows; ++i) {
        ContactRecord r;
        const int k = i % 5;
        r.set("COMPANY", std::string(companies[k]) + " " + std::to_string(i / 5));
        r.set("CITY", cities[k]);
        r.set("STREET", std::to_string(1 + i % 200) + " \"High\" Street");
        r.set("TELEC", "+44 20 7946 " + std::to_string(1000 + i % 9000));
        r.set("EMAILC", "office" + std::to_string(i) + "@example.com");
        r.set("WWW", "www.example" + std::to_string(i % 97) + ".com");
        if (i % 25 != 0)
            r.set("INFO", i % 10 == 0 ? "Two\nlines" : "Prefers matte stock");
        r.set("NAME", "Person " + std::to_string(i) + (k == 1 ? " Jürgen" : " Ann"));
        r.set("POSI", "Director");
        r.set("TELEO", "0161 496 " + std::to_string(1000 + i % 9000));
        r.set("TELEM", "07700 900" + std::to_string(100 + i % 900));
        r.set("EMAILO", "person" + std::to_string(i) + "@example.org");
        records.push_back(std::move(r));
    }
    return contactsToCsv(records);
}

class Workspace {
public:
    Workspace()
    {
        std::string pattern = (fs::temp_directory_path() / "vellora_contacts_bench_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        m_folder = pattern;
        // The comparison script times sqlite3 on the very file measured here.
        const char *keep = std::getenv("VELLORA_CONTACTS_CSV");
        m_csv = keep && *keep ? fs::path(keep) : m_folder / "contacts.csv";
        std::ofstream(m_csv, std::ios::binary) << makeContactsCsv(kRows);
    }
    ~Workspace()
    {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    const fs::path &csv() const { return m_csv; }
    fs::path database(const std::string &name) const { return m_folder / name; }

private:
    fs::path m_folder;
    fs::path m_csv;
};

Workspace &workspace()
{
    static Workspace w;
    return w;
}

void BM_ImportContacts10k(benchmark::State &state)
{
    const fs::path csv = workspace().csv();
    const fs::path file = workspace().database("import.EDB");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(file);
        ContactTable table = ContactTable::open(file);
        state.ResumeTiming();
        const std::size_t added = table.importRecords(readContactsCsv(csv));
        benchmark::DoNotOptimize(added);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ImportContacts10k)->Unit(benchmark::kMillisecond);

void BM_FilterContacts10k(benchmark::State &state)
{
    const fs::path file = workspace().database("filter.EDB");
    fs::remove(file);
    ContactTable table = ContactTable::open(file);
    table.importRecords(readContactsCsv(workspace().csv()));
    // What a key typed in the search box costs: the filter and the grid's column of the
    // records it shows.
    int i = 0;
    for (auto _ : state) {
        const std::string company = "MÜLLER GMBH " + std::to_string((i++ * 7) % 2000);
        table.filter(ContactTable::SearchField::Company, company);
        const auto shown = table.columnValues("COMPANY");
        if (shown.size() != 1)
            state.SkipWithError("the filter did not find its record");
        benchmark::DoNotOptimize(shown);
    }
    table.filter(ContactTable::SearchField::Company, "");
}
BENCHMARK(BM_FilterContacts10k)->Unit(benchmark::kMillisecond);

} // namespace
