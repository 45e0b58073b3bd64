// The settings files: our INI image byte for byte, the options registry and the editor's
// settings with their read corrections, and the folder table on XDG paths.
#include "base/error.h"
#include "config/app_folders.h"
#include "config/app_settings.h"
#include "config/ini_file.h"
#include "config/language_file.h"
#include "config/options_registry.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <iterator>

#include <fstream>
#include <sys/resource.h>

namespace vellora {
namespace {

std::string slurp(const std::filesystem::path &p)
{
    // Binary mode keeps line ends and control bytes as they are, which the byte-for-byte
    // comparisons need.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// line can read the file.
void spit(const std::filesystem::path &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }

TEST(IniFile, ParsesLenientlyAndWritesItsOwnBytes)
{
    IniFile ini;
    // One image holds many oddities: a byte order mark, a comment, a key before any section,
    // spaces around names and values, a repeated key, a line without an equals sign and a section
    // that comes back in other case.
    ini.parse("\xEF\xBB\xBF; comment\r\nstray=1\r\n[ View ]\r\n  Themes = Dark Blue  \r\nthemes=ignored\r\n"
              "no equals\r\n[render]\r\nRenderDPI=300\r\n[VIEW]\r\nHUE=12\r\n");
    // The first of two equal keys wins, so the later "ignored" has no effect.
    EXPECT_EQ(ini.value("view", "THEMES"), "Dark Blue");
    EXPECT_EQ(ini.value("Render", "renderdpi"), "300");
    // The second [VIEW] adds its keys to the first section instead of starting a new one.
    EXPECT_EQ(ini.value("View", "HUE"), "12");
    EXPECT_FALSE(ini.hasKey("View", "stray"));
    EXPECT_EQ(ini.value("View", "Missing", "dflt"), "dflt");
    // A line break inside a value would start a new line in the file, so it is written as a space.
    ini.setValue("Render", "Extra", "a\nb");
    ini.setValue("New", "K", "v");
    // Names keep the spelling of their first appearance, even the spaces in "[ View ]". Comments
    // and lines that are not keys are gone, and a blank line parts the sections.
    EXPECT_EQ(ini.text(), "[ View ]\nThemes=Dark Blue\nHUE=12\n\n[render]\nRenderDPI=300\nExtra=a b\n\n[New]\nK=v\n");
    IniFile again;
    again.parse(ini.text());
    EXPECT_EQ(again.text(), ini.text());
}

TEST(IniFile, DamagedFilesGiveAnEmptyImageAndAReason)
{
    test::TempDir dir;
    IniFile ini;
    std::string why;
    // A missing file counts as success with an empty image, which is the normal state on a first
    // run.
    EXPECT_TRUE(ini.load(dir.file("missing.ini"), &why));
    EXPECT_TRUE(ini.sections().empty());

    const auto binary = dir.path() / "binary.ini";
    // The length is given because a plain C string would end at the first NUL. The 17 bytes are 13
    // of text, three control bytes and the literal's own terminator.
    spit(binary, std::string("[View]\nHUE=1\n\0\x01\x02", 17));
    EXPECT_FALSE(ini.load(binary, &why));
    EXPECT_NE(why.find("binary.ini"), std::string::npos);
    EXPECT_TRUE(ini.sections().empty());

    const auto huge = dir.path() / "huge.ini";
    // The comma expression first creates an empty file and then yields its path; resizing takes it
    // one byte over the limit without writing the content.
    std::filesystem::resize_file((std::ofstream(huge), huge), IniFile::kMaxFileSize + 1);
    EXPECT_FALSE(ini.load(huge, &why));
    EXPECT_FALSE(ini.load(dir.path(), &why)); // a folder is no file
}

TEST(IniFile, AFailedSaveLeavesThePreviousFile)
{
    test::TempDir dir;
    const auto target = dir.path() / "Vellora3.ini";
    spit(target, "[View]\nHUE=5\n");
    IniFile ini;
    ini.setValue("View", "HUE", std::string(64 * 1024, '6'));
    {
        // A file size limit makes the write fail half-way, as a full disk would.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again afterwards.
        rlimit small = old;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        // The 64 KiB value cannot fit in 4096 bytes. With SIGXFSZ ignored, the write returns an
        // error that save can throw on; by default the signal would end the test process.
        EXPECT_ANY_THROW(ini.save(target));
        ::setrlimit(RLIMIT_FSIZE, &old);
        // The limit and the handler belong to the whole process, so both are put back before
        // anything else writes a file.
        std::signal(SIGXFSZ, oldHandler);
    }
    EXPECT_EQ(slurp(target), "[View]\nHUE=5\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1); // no leftovers
    ini.save(target);
    EXPECT_EQ(slurp(target), ini.text());
}

TEST(LanguageFile, TheHeaderAloneNamesTheLanguageAsTheWholeFileDoes)
{
    namespace fs = std::filesystem;
    int shipped = 0;
    for (const auto &entry : fs::directory_iterator(fs::path(VELLORA_RESOURCES_DIR) / "languages")) {
        const LanguageFile whole = LanguageFile::load(entry.path()), head = LanguageFile::loadHeader(entry.path());
        EXPECT_EQ(head.name, whole.name);
        EXPECT_EQ(head.id, whole.id);
        EXPECT_FALSE(whole.texts.empty());
        ++shipped;
    }
    // Without this count, an empty languages folder would let the loop above pass with nothing
    // checked.
    EXPECT_GE(shipped, 2);

    test::TempDir dir;
    // The language section comes last and is spelled with spaces and in lower case, so the header
    // reader cannot stop at the first section or compare the name exactly.
    spit(dir.path() / "late.lng", "[Texts]\nNew=Nieuw\n[ language ]\nName=Nederlands\nID=1043\n");
    const LanguageFile late = LanguageFile::loadHeader(dir.path() / "late.lng");
    EXPECT_EQ(late.name, "Nederlands");
    EXPECT_EQ(late.id, 1043);
    // What load() refuses, the header refuses too.
    spit(dir.path() / "nameless.lng", "[Language]\nID=1043\n[Texts]\nName=Naam\n");
    // The NUL lies behind a complete header, so loadHeader has to notice it although it already
    // has the name and ID.
    const char nul[] = "[Language]\nName=X\nID=7\n[Texts]\na=b\0";
    spit(dir.path() / "nul.lng", std::string(nul, sizeof nul));
    for (const char *bad : {"nameless.lng", "nul.lng", "missing.lng"}) {
        EXPECT_THROW((void)LanguageFile::load(dir.path() / bad), Error) << bad;
        EXPECT_THROW((void)LanguageFile::loadHeader(dir.path() / bad), Error) << bad;
    }
}

TEST(OptionsRegistry, ReadsEveryTypeAndKeepsDefaultsForWhatDoesNotParse)
{
    // The starting values double as the defaults: read leaves a variable alone when its key is
    // missing or does not parse.
    bool b = true;
    std::uint8_t byte = 7;
    std::uint16_t word = 9;
    std::int32_t i = 3;
    std::string s = "keep";
    float f = 1.5f;
    double d = 2.5;
    FontOption font{"Sans", 10, 0, false, false};
    RectOption rect{1, 2, 3, 4};
    OptionsRegistry r;
    // An empty section and key get made-up names, "Options" and "Option" with a four-digit number.
    r.add("", "", &b);
    r.add("T", "Byte", &byte);
    r.add("T", "Word", &word);
    r.add("T", "Int", &i);
    r.add("T", "Str", &s);
    r.add("T", "Float", &f);
    r.add("T", "Double", &d);
    r.add("T", "Font", &font);
    r.add("T", "Rect", &rect);
    EXPECT_EQ(r.entries()[0].section, "Options");
    EXPECT_EQ(r.entries()[0].key, "Option0000");
    EXPECT_THROW(r.add("T", "Null", static_cast<bool *>(nullptr)), Error);

    IniFile ini;
    // Each bad value breaks a different rule: 256 and 70000 exceed 8 and 16 bits, x12 is no
    // number, and 1e400 is beyond the largest double, about 1.8e308. Only the float's decimal
    // comma is accepted.
    ini.parse("[Options]\nOption0000=0\n[T]\nByte=256\nWord=70000\nInt=x12\nFloat=2,25\nDouble=1e400\n"
              "Font_Name=Serif\nFont_Size=12\nFont_Bold=1\nRect_Left=10\nRect_Bottom=oops\n");
    r.read(ini);
    EXPECT_FALSE(b);
    EXPECT_EQ(byte, 7);   // out of a byte's range
    EXPECT_EQ(word, 9);   // out of a word's range
    EXPECT_EQ(i, 3);      // not a number
    EXPECT_EQ(s, "keep"); // missing
    EXPECT_FLOAT_EQ(f, 2.25f);
    EXPECT_DOUBLE_EQ(d, 2.5); // beyond a double
    EXPECT_EQ(font.name, "Serif");
    EXPECT_EQ(font.size, 12);
    EXPECT_TRUE(font.bold);
    EXPECT_EQ(rect.left, 10);
    // Fonts and rectangles are read part by part, so a bad Rect_Bottom keeps its 4 while Rect_Left
    // still changes to 10.
    EXPECT_EQ(rect.bottom, 4);

    IniFile out;
    r.write(out);
    // Writing follows the order of registration, not of the file read. It puts out the values in
    // use, so Byte=256 goes back as 7 and the comma in 2,25 becomes a point.
    EXPECT_EQ(out.text(), "[Options]\nOption0000=0\n\n[T]\nByte=7\nWord=9\nInt=3\nStr=keep\nFloat=2.25\nDouble=2.5\n"
                          "Font_Name=Serif\nFont_Size=12\nFont_Color=0\nFont_Bold=1\nFont_Italic=0\n"
                          "Rect_Left=10\nRect_Top=2\nRect_Right=3\nRect_Bottom=4\n");
}

// The complete text of a first save, so a change to a key, a default or the order of registration
// shows up here.
constexpr const char *kFirstExit = "[Render]\nPrintQuality=2\nRenderDPI=600\nResampleMethod=2\nAutoPageUpdate=0\n"
                                   "RenderAtScreenRes=0\nPerformance=0\n\n"
                                   "[Selection]\nMultiSelectMethod=1\n\n"
                                   "[View]\nHotzoneScrolling=0\nThemes=Office2007\nLanguage=English\nLanguage2=0\n"
                                   "HUE=0\nSaturation=0\nConnectDB=0\nCMorINCH=0\nShowBleeds=0\nShowGrid=0\n"
                                   "GridSize=0\nSnapGrid=0\nParserColor=0\n";

TEST(AppSettings, FirstRunWritesEveryKeyInRegistrationOrder)
{
    test::TempDir dir;
    const auto file = dir.path() / "Vellora3.ini";
    AppSettings s;
    // Both are set before load and still stand afterwards, because a missing file changes nothing.
    s.themes = "Office2007";
    s.language = "English";
    EXPECT_TRUE(s.load(file));
    EXPECT_EQ(s.printQuality, 2);
    EXPECT_EQ(s.renderDpi, 600);
    EXPECT_EQ(s.multiSelectMethod, 1);
    EXPECT_FALSE(s.showGrid);
    EXPECT_EQ(s.gridSize, 0);
    s.save(file);
    EXPECT_EQ(slurp(file), kFirstExit);
}

TEST(AppSettings, OutOfRangeAndWrongTypesReadBackCorrected)
{
    // Two kinds of correction appear. A resolution outside 70 to 600 moves to the nearer limit, so
    // 1200 gives 600 and 50 gives 70. A bad quality, hotzone, hue or grid falls back to its
    // default instead: HUE=999 gives 0, and PrintQuality=9 gives 2.
    struct Case {
        const char *text;
        float dpi;
        std::int32_t quality, hotzone, hue;
        float grid;
    } cases[] = {
        {"[Render]\nRenderDPI=1200\n", 600, 2, 0, 0, 0},
        {"[Render]\nRenderDPI=50\n", 70, 2, 0, 0, 0},
        {"[Render]\nRenderDPI=300\nPrintQuality=3\n[View]\nHotzoneScrolling=2\nHUE=200\nGridSize=2.5\n", 300, 3, 2, 200,
         2.5f},
        {"[Render]\nRenderDPI=abc\nPrintQuality=9\n[View]\nHotzoneScrolling=-1\nHUE=999\nGridSize=-4\n", 600, 2, 0, 0,
         0},
        {"[Render]\nRenderDPI=1e39\n[View]\nGridSize=nan\n", 600, 2, 0, 0, 0},
        {"[Render]\nRender", 600, 2, 0, 0, 0}, // truncated
    };
    test::TempDir dir;
    const auto file = dir.path() / "Vellora3.ini";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        spit(file, c.text);
        // A new object for each case keeps values from the case before out of the result.
        AppSettings s;
        // Bad values do not make load fail; it returns false for a file that is damaged as a
        // whole, as in the next test.
        EXPECT_TRUE(s.load(file));
        EXPECT_EQ(s.renderDpi, c.dpi);
        EXPECT_EQ(s.printQuality, c.quality);
        EXPECT_EQ(s.hotzoneScrolling, c.hotzone);
        EXPECT_EQ(s.hue, c.hue);
        EXPECT_EQ(s.gridSize, c.grid);
    }
}

TEST(AppSettings, WritingKeepsForeignKeysAndReplacesADamagedFile)
{
    test::TempDir dir;
    const auto file = dir.path() / "Vellora3.ini";
    spit(file, "[Mine]\nKeep=yes\n[View]\nThemes=Old\n");
    AppSettings s;
    EXPECT_TRUE(s.load(file));
    EXPECT_EQ(s.themes, "Old");
    s.save(file);
    IniFile ini;
    ASSERT_TRUE(ini.load(file));
    // The unknown section survives and keeps its place at the front, so saving updates the image
    // that was read instead of starting a new one.
    EXPECT_EQ(ini.sections().front().name, "Mine");
    EXPECT_EQ(ini.value("View", "Themes"), "Old");

    // Three NULs and seven letters make up the 10 bytes; without the length the string would be
    // empty.
    spit(file, std::string("\0\0\0garbage", 10));
    std::string why;
    AppSettings damaged;
    EXPECT_FALSE(damaged.load(file, &why));
    EXPECT_FALSE(why.empty());
    // After a refused file the object holds its defaults, so the save below writes a complete and
    // readable file over the damaged one.
    EXPECT_EQ(damaged.renderDpi, 600);
    damaged.save(file);
    EXPECT_TRUE(AppSettings().load(file));
}

TEST(AppFolders, FollowXdgConfigHomeAndFindTheMarkerInAnyCase)
{
    test::TempDir dir;
    {
        test::ScopedEnv config("XDG_CONFIG_HOME", dir.path().string());
        const AppFolders f = AppFolders::build("/opt/share/vellora", "/home/u/Docs");
        EXPECT_EQ(f.appData, dir.path() / "Tarnwick" / "Vellora");
        EXPECT_EQ(f.settingsFile, f.appData / "Vellora3.ini");
        EXPECT_EQ(f.historyFile, f.appData / "history.ini");
        EXPECT_EQ(f.printerFile, f.appData / "printer.ini");
        EXPECT_EQ(f.data, f.appData / "data");
        EXPECT_EQ(f.templates, std::filesystem::path("/home/u/Docs/Vellora templates"));
        EXPECT_EQ(f.skins, std::filesystem::path("/opt/share/vellora/skins"));
        // With no marker on disk the answer is an empty path, which callers can test for.
        EXPECT_TRUE(f.paperUpdateMarker().empty());
        ASSERT_TRUE(f.ensureAppData());
        std::filesystem::create_directories(f.data);
        spit(f.data / "UPDATE.EDB", "x");
        EXPECT_EQ(f.paperUpdateMarker(), f.data / "UPDATE.EDB");
    }
    test::ScopedEnv home("HOME", dir.path().string());
    // The XDG rules treat an empty variable as unset and a relative path as invalid, so both cases
    // fall back to .config under HOME.
    for (const char *bad : {"", "relative/dir"}) {
        test::ScopedEnv config("XDG_CONFIG_HOME", std::string(bad));
        EXPECT_EQ(AppFolders::build("/p").appData, dir.path() / ".config" / "Tarnwick" / "Vellora");
        // With no documents folder passed in, it is derived from HOME too.
        EXPECT_EQ(AppFolders::build("/p").documents, dir.path() / "Documents");
    }
}

} // namespace
} // namespace vellora
